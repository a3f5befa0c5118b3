// The self-updater in the real shell: the page sends an installer signed under the
// sandbox's CA (which the system trust store holds there), the shell starts it through a
// stand-in "cmd" on PATH and ends itself with exit code 0.
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <sys/wait.h>

#include "platform/env.hpp"
#include "platform/process.hpp"
#include "tests/fixtures/shell_process.hpp"
#include "tests/fixtures/standin.hpp"
#include "tests/integration/updater/tiny_pe.hpp"

namespace tivar::e2e {
namespace {

namespace fs = std::filesystem;
namespace sd = tivar::standin;
using nlohmann::json;
using namespace std::chrono_literals;

std::string run(const std::string& program, const std::vector<std::string>& args) {
  auto r = platform::run_process({.program = program, .args = args,
                                  .stdin_mode = platform::Input::null_device,
                                  .stdout_mode = platform::Output::capture,
                                  .stderr_mode = platform::Output::capture});
  EXPECT_TRUE(r && r->exit_code == 0) << program << ": " << (r ? r->err : r.error());
  return r ? r->out : "";
}

// A tiny PE signed by a code-signing certificate under the sandbox's CA; its base64 text.
std::string signed_installer_base64(const fs::path& work, size_t& size) {
  fs::path tls = fs::path(platform::env_raw("TIVAR_SANDBOX_TMP").value_or("/tmp")) / "tls";
  std::ofstream(work / "signer.ext") << "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                                        "extendedKeyUsage=codeSigning\n";
  run("openssl", {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", (work / "signer.key").string(), "-out",
                  (work / "signer.csr").string(), "-subj", "/CN=Tivar Updates"});
  run("openssl", {"x509", "-req", "-in", (work / "signer.csr").string(), "-CA", (tls / "ca.pem").string(),
                  "-CAkey", (tls / "ca.key").string(), "-CAcreateserial", "-CAserial",
                  (work / "ca.srl").string(), "-days", "2", "-extfile", (work / "signer.ext").string(),
                  "-out", (work / "signer.pem").string()});
  std::ofstream(work / "tiny.exe", std::ios::binary) << shell::test::tiny_pe();
  run("osslsigncode", {"sign", "-certs", (work / "signer.pem").string(), "-key", (work / "signer.key").string(),
                       "-in", (work / "tiny.exe").string(), "-out", (work / "signed.exe").string()});
  size = fs::file_size(work / "signed.exe");
  return run("openssl", {"base64", "-A", "-in", (work / "signed.exe").string()});
}

TEST(UpdaterE2E, ReceivesChecksAndStartsTheInstallerThenExitsWithCodeZero) {
  fs::path work = fs::path(platform::env_raw("TIVAR_SANDBOX_TMP").value_or("/tmp")) / "updater";
  fs::create_directories(work / "bin");
  size_t size = 0;
  std::string b64 = signed_installer_base64(work, size);
  ASSERT_FALSE(b64.empty());
  fs::path log = work / "starts.log";
  std::ofstream(work / "bin" / "cmd") << "#!/bin/sh\nline=cmd\nfor a in \"$@\"; do line=\"$line [$a]\"; done\n"
                                      << "printf '%s\\n' \"$line\" >> '" << log.string() << "'\n";
  ::chmod((work / "bin" / "cmd").c_str(), 0755);

  ASSERT_TRUE(sd::clear_log());
  ASSERT_TRUE(sd::set_replies({{"GET /installer.b64", {{"body", b64}}}}));
  std::string tmp = platform::env_raw("TMPDIR").value_or("/tmp");
  ShellProcess shell = start_shell({"https://app.tivar.ir/app/pelk/update?size=" + std::to_string(size)},
                                   {"TIVAR_SHARED_SIGNIN=0", "PATH=" + (work / "bin").string() + ":" +
                                                                  platform::env_raw("PATH").value_or("/usr/bin:/bin")},
                                   (work / "stderr.txt").string());
  ASSERT_GT(shell.pid, 0);

  auto update = sd::wait_for_request("POST", "/__report/update", 40s);
  ASSERT_TRUE(update) << read_file((work / "stderr.txt").string());
  json seen = update->json_body();
  const std::string path = tmp + "/tivar-update/TivarSetup.exe";
  auto args_error = [](const std::string& key, const std::string& reason) {
    return "invalid args `" + key + "` for command `tivar_update_begin`: " + reason;
  };
  json results = seen["results"];
  ASSERT_EQ(results.size(), 12u) << results.dump();
  EXPECT_EQ(results[0], json({{"cmd", "tivar_update_chunk"}, {"err", "no download in progress"}}));
  EXPECT_EQ(results[1], json({{"cmd", "tivar_update_chunk"}, {"err", "bad base64"}}));
  EXPECT_EQ(results[2], json({{"cmd", "tivar_update_install"}, {"err", "no download in progress"}}));
  EXPECT_EQ(results[3]["err"], args_error("filename", "command tivar_update_begin missing required key filename"));
  for (int i : {4, 5, 6}) {
    SCOPED_TRACE(i);
    EXPECT_THAT(results[i]["err"].get<std::string>(), ::testing::StartsWith(args_error("total", "")));
  }
  EXPECT_EQ(results[7], json({{"cmd", "tivar_update_begin"}, {"err", "unsupported installer kind"}}));
  EXPECT_EQ(results[8], json({{"cmd", "tivar_update_begin"}, {"ok", path}}));
  // The page sees each event's payload as text: its keys come in this order.
  std::vector<std::string> events;
  size_t third = b64.size() / 12 * 4 / 4 * 3;  // bytes in each of the first two pieces
  for (size_t received : {third, 2 * third, size}) {
    int percent = static_cast<int>(std::min(100.0, std::round(100.0 * received / size)));
    events.push_back("{\"received\":" + std::to_string(received) + ",\"total\":" + std::to_string(size) +
                     ",\"percent\":" + std::to_string(percent) + "}");
  }
  EXPECT_EQ(results[9]["ok"], third);
  EXPECT_EQ(results[10]["ok"], 2 * third);
  EXPECT_EQ(results[11]["ok"], size);
  EXPECT_EQ(seen["events"], json(events));

  // The quit thread ends the shell with code 0 a moment after the start.
  int status = -1;
  EXPECT_TRUE(sd::wait_until([&] { return ::waitpid(shell.pid, &status, WNOHANG) == shell.pid; }, 30s));
  shell.pid = 0;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(read_file(log.string()), "cmd [/C] [start] [] [" + path + "] [/S] [/UPDATE] [/R]\n");
  auto installed = sd::wait_for_request("POST", "/__report/installed", 1s);
  // The page may be gone before its last report leaves.
  if (installed) {
    EXPECT_EQ(installed->json_body(), json({{"cmd", "tivar_update_install"}, {"ok", path}}));
  }
  stop_shell(shell);
}

}  // namespace
}  // namespace tivar::e2e
