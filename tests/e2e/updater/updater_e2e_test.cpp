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
#include <unistd.h>

#include "platform/env.hpp"
#include "platform/process.hpp"
#include "tests/fixtures/plain_http_server.hpp"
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

// A tiny PE signed by a code-signing certificate under the sandbox's CA, whose certificate
// names `crl_url` as its revocation list when one is given; its base64 text.
std::string signed_installer_base64(const fs::path& work, size_t& size, const std::string& crl_url = "") {
  fs::path tls = fs::path(platform::env_raw("TIVAR_SANDBOX_TMP").value_or("/tmp")) / "tls";
  std::ofstream(work / "signer.ext") << "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                                        "extendedKeyUsage=codeSigning\n"
                                     << (crl_url.empty() ? "" : "crlDistributionPoints=URI:" + crl_url + "\n");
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

// A stand-in "cmd" on PATH that writes one line per start into `log`.
void install_cmd_standin(const fs::path& bin, const fs::path& log) {
  fs::create_directories(bin);
  std::ofstream(bin / "cmd") << "#!/bin/sh\nline=cmd\nfor a in \"$@\"; do line=\"$line [$a]\"; done\n"
                             << "printf '%s\\n' \"$line\" >> '" << log.string() << "'\n";
  ::chmod((bin / "cmd").c_str(), 0755);
}

std::string path_with(const fs::path& bin) {
  return "PATH=" + bin.string() + ":" + platform::env_raw("PATH").value_or("/usr/bin:/bin");
}

// With the update directory free, and with another user's directory under its name, where
// the user's own "tivar-update-{uid}" beside it serves.
class UpdaterE2E : public ::testing::TestWithParam<bool> {};

TEST_P(UpdaterE2E, ReceivesChecksAndStartsTheInstallerThenExitsWithCodeZero) {
  const bool taken = GetParam();
  fs::path work = fs::path(platform::env_raw("TIVAR_SANDBOX_TMP").value_or("/tmp")) /
                  (taken ? "updater-taken" : "updater");
  fs::create_directories(work);
  size_t size = 0;
  std::string b64 = signed_installer_base64(work, size);
  ASSERT_FALSE(b64.empty());
  fs::path log = work / "starts.log";
  install_cmd_standin(work / "bin", log);

  std::string tmp = platform::env_raw("TMPDIR").value_or("/tmp");
  fs::remove_all(tmp + "/tivar-update");
  std::string update_dir = tmp + "/tivar-update";
  if (taken) {
    fs::create_directory(update_dir);
    if (::chown(update_dir.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "no other user to own it here";
    update_dir += "-" + std::to_string(::geteuid());
  }

  ASSERT_TRUE(sd::clear_log());
  ASSERT_TRUE(sd::set_replies({{"GET /installer.b64", {{"body", b64}}}}));
  ShellProcess shell = start_shell({"https://app.tivar.ir/app/pelk/update?size=" + std::to_string(size)},
                                   {"TIVAR_SHARED_SIGNIN=0", path_with(work / "bin")}, (work / "stderr.txt").string());
  ASSERT_GT(shell.pid, 0);

  auto update = sd::wait_for_request("POST", "/__report/update", 40s);
  ASSERT_TRUE(update) << read_file((work / "stderr.txt").string());
  json seen = update->json_body();
  const std::string path = update_dir + "/TivarSetup.exe";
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
  const std::string chunk_args = "invalid args `data` for command `tivar_update_chunk`: ";
  json forms = seen["forms"];
  ASSERT_EQ(forms.size(), 5u) << forms.dump();
  EXPECT_THAT(forms[0]["err"].get<std::string>(), ::testing::StartsWith(chunk_args + "invalid type: "));
  EXPECT_EQ(forms[1]["err"], chunk_args + "command tivar_update_chunk missing required key data");
  EXPECT_EQ(forms[2]["err"], "bad base64");
  EXPECT_EQ(forms[3]["err"], "bad base64");
  EXPECT_THAT(forms[4]["err"].get<std::string>(), ::testing::StartsWith(chunk_args + "invalid type: sequence"));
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
  if (taken) {
    EXPECT_TRUE(fs::is_empty(tmp + "/tivar-update")) << "the other user's directory is left alone";
  }
  stop_shell(shell);
}

INSTANTIATE_TEST_SUITE_P(UpdateDirectory, UpdaterE2E, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "TakenByAnotherUser" : "Free"; });

// The check fetches the signer's revocation list from a server that never answers. The
// check ends at its bound with the refusal, nothing starts, and a call from another window
// made meanwhile is answered too.
TEST(UpdaterStalledRevocation, EndsTheCheckAtItsBoundAndServesTheOtherWindowAfter) {
  fs::path work = fs::path(platform::env_raw("TIVAR_SANDBOX_TMP").value_or("/tmp")) / "updater-stalled";
  fs::create_directories(work);
  const std::string tmp = platform::env_raw("TMPDIR").value_or("/tmp");
  fs::remove_all(tmp + "/tivar-update");
  sd::PlainHttpServer crl_server;  // stalls
  size_t size = 0;
  std::string b64 =
      signed_installer_base64(work, size, "http://127.0.0.1:" + std::to_string(crl_server.port()) + "/ca.crl");
  ASSERT_FALSE(b64.empty());
  fs::path log = work / "starts.log";
  install_cmd_standin(work / "bin", log);

  ASSERT_TRUE(sd::clear_log());
  ASSERT_TRUE(sd::set_replies({{"GET /installer.b64", {{"body", b64}}},
                               {"GET /main-go", {{"status", 404}}},
                               {"GET /other-go", {{"status", 404}}}}));
  ShellProcess shell = start_shell({"https://app.tivar.ir/app/pelk/stalled?size=" + std::to_string(size)},
                                   {"TIVAR_SHARED_SIGNIN=0", path_with(work / "bin")}, (work / "stderr.txt").string());
  ASSERT_GT(shell.pid, 0);
  // Both windows are up before the main one asks for the install.
  ASSERT_TRUE(sd::wait_for_request("POST", "/__report/other-ready", 40s)) << read_file((work / "stderr.txt").string());
  ASSERT_TRUE(sd::add_replies({{"GET /main-go", {{"status", 200}, {"body", "go"}}}}));
  ASSERT_TRUE(sd::wait_for_request("POST", "/__report/installing", 40s)) << read_file((work / "stderr.txt").string());

  // The check now waits on the server: the other window calls while it does.
  ASSERT_TRUE(sd::wait_until([&] { return crl_server.connections() > 0; }, 40s));
  ASSERT_TRUE(sd::add_replies({{"GET /other-go", {{"status", 200}, {"body", "go"}}}}));
  auto calling = sd::wait_for_request("POST", "/__report/other-calling", 40s);
  ASSERT_TRUE(calling);

  // Without the bound neither answer would ever come.
  auto installed = sd::wait_for_request("POST", "/__report/installed", 90s);
  ASSERT_TRUE(installed) << read_file((work / "stderr.txt").string());
  auto other = sd::wait_for_request("POST", "/__report/other-answer", 90s);
  ASSERT_TRUE(other);
  EXPECT_EQ(installed->json_body(), json({{"err", "installer signature not accepted"}}));
  EXPECT_EQ(other->json_body(), json({{"ok", "2.4.0"}}));
  EXPECT_LT(calling->t, installed->t) << "the other call was made while the check ran";

  const std::string path = tmp + "/tivar-update/TivarSetup.exe";
  EXPECT_THAT(read_file((work / "stderr.txt").string()),
              ::testing::HasSubstr("[tivar-update] signature of " + path +
                                   " not accepted: signature check did not end within 15 s\n"));
  EXPECT_FALSE(fs::exists(log)) << "nothing was started";
  EXPECT_EQ(::waitpid(shell.pid, nullptr, WNOHANG), 0) << "the shell runs on";
  stop_shell(shell);
}

}  // namespace
}  // namespace tivar::e2e
