/*
 * Prepares what the updater tests run against: signed programs, revocation lists, and for each
 * test a temporary directory with its own PATH and TMPDIR. The keys and certificates are made by
 * running openssl, and osslsigncode signs the tiny PE with them; a failure of either ends the
 * whole run. The signing kit is built at the first request and shared by all later ones, so it
 * lives in the outer temporary directory, outside the directory that each test deletes. Started
 * programs are observed through shell scripts that append to a log, which the tests read back.
 */
#include "tests/integration/updater/fixture.hpp"

#include "tests/integration/updater/tiny_pe.hpp"

#include <chrono>
#include <fstream>
#include <glib.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <unistd.h>

#include "platform/env.hpp"
#include "platform/process.hpp"

namespace tivar::shell::test {
namespace {

// Taken before any test points TMPDIR into its own directory.
const fs::path kOuterTmp = fs::temp_directory_path();

// For preparation only: without keys or signed files the tests that follow would fail for
// misleading reasons, so the run is aborted with the program's own output. Standard input is the
// null device, so a program that asks a question gets end of file and cannot wait for a terminal.
void run_or_die(const std::string& program, std::vector<std::string> args) {
  platform::ProcessRequest req{.program = program, .args = std::move(args)};
  req.stdin_mode = platform::Input::null_device;
  req.stdout_mode = platform::Output::capture;
  req.stderr_mode = platform::Output::capture;
  auto r = platform::run_process(req);
  if (!r || r->exit_code != 0) {
    std::fprintf(stderr, "%s failed: %s%s\n", program.c_str(), r ? r->err.c_str() : r.error().c_str(),
                 r ? r->out.c_str() : "");
    std::abort();
  }
}

// A self-signed root whose key is stored without a passphrase (-nodes). keyCertSign lets it issue
// the signers, and cRLSign lets it sign the revocation lists of revocable_signer.
void make_ca(const fs::path& key, const fs::path& cert, const std::string& cn) {
  run_or_die("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-keyout",
                         key.string(), "-out", cert.string(), "-subj", "/CN=" + cn, "-addext",
                         "basicConstraints=critical,CA:TRUE", "-addext",
                         "keyUsage=critical,keyCertSign,cRLSign"});
}

// Two steps: a request with a new key, then a certificate issued by the given CA with the
// extensions from the file. An empty crl_url leaves the distribution point out, so such a
// certificate names no list to fetch. The request and extension files have fixed names in dir and
// are overwritten by the next call there.
void make_signer(const fs::path& dir, const fs::path& ca_key, const fs::path& ca_cert,
                 const fs::path& key, const fs::path& cert, const std::string& crl_url = "") {
  fs::path csr = dir / "req.csr", ext = dir / "signer.ext";
  // The temporary stream closes at the end of the statement, so the file is complete before
  // openssl reads it.
  std::ofstream(ext) << "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                        "extendedKeyUsage=codeSigning\n"
                     << (crl_url.empty() ? "" : "crlDistributionPoints=URI:" + crl_url + "\n");
  run_or_die("openssl", {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", key.string(), "-out",
                         csr.string(), "-subj", "/CN=Updater Test Signer"});
  run_or_die("openssl", {"x509", "-req", "-in", csr.string(), "-CA", ca_cert.string(), "-CAkey",
                         ca_key.string(), "-CAcreateserial", "-days", "2", "-extfile", ext.string(),
                         "-out", cert.string()});
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string read_bytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Signs `bytes` (adds a nested signature with `nest`) and answers the signed file.
std::string sign(const std::string& bytes, const fs::path& cert, const fs::path& key, bool nest = false) {
  // Numbers the files, so that each call has an input and an output of its own in the shared kit
  // directory.
  static int n = 0;
  const SigningKit& k = signing_kit();
  fs::path in = k.dir / ("in-" + std::to_string(++n) + ".exe");
  fs::path out = k.dir / ("out-" + std::to_string(n) + ".exe");
  std::ofstream(in, std::ios::binary) << bytes;
  std::vector<std::string> args = {"sign", "-certs", cert.string(), "-key", key.string(),
                                   "-in", in.string(), "-out", out.string()};
  // With -nest the new signature is added beside the one the input already has, which stays the
  // primary.
  if (nest) args.push_back("-nest");
  run_or_die("osslsigncode", args);
  return read_bytes(out);
}

}  // namespace

const SigningKit& signing_kit() {
  static const SigningKit kit = [] {
    SigningKit k;
    // Based on kOuterTmp, because the first call usually comes from inside a test, when TMPDIR
    // already points into a directory that TearDown removes. The process id keeps runs side by
    // side apart.
    k.dir = kOuterTmp / ("tivar-updater-ca-" + std::to_string(::getpid()));
    fs::remove_all(k.dir);
    fs::create_directories(k.dir);
    k.trusted_ca = k.dir / "trusted-ca.pem";
    k.untrusted_ca = k.dir / "untrusted-ca.pem";
    k.signer_cert = k.dir / "signer.pem";
    k.signer_key = k.dir / "signer.key";
    k.stranger_cert = k.dir / "stranger.pem";
    k.stranger_key = k.dir / "stranger.key";
    make_ca(k.dir / "trusted-ca.key", k.trusted_ca, "Updater Test CA");
    make_ca(k.dir / "untrusted-ca.key", k.untrusted_ca, "Unknown CA");
    make_signer(k.dir, k.dir / "trusted-ca.key", k.trusted_ca, k.signer_key, k.signer_cert);
    make_signer(k.dir, k.dir / "untrusted-ca.key", k.untrusted_ca, k.stranger_key, k.stranger_cert);
    // The exit handler is registered while kit is still being built, so kit is destroyed before
    // the handler runs and its dir could not be used there. The copy on the heap is not freed for
    // that reason; being static, it also needs no capture, which atexit would not accept.
    static const fs::path* kit_dir = new fs::path(k.dir);  // outlives every static
    std::atexit([] { fs::remove_all(*kit_dir); });
    return k;
  }();
  return kit;
}

std::string signed_pe(bool by_trusted_signer, std::optional<bool> nested_by_trusted_signer) {
  const SigningKit& k = signing_kit();
  auto signer = [&](bool trusted) {
    return trusted ? std::pair(k.signer_cert, k.signer_key) : std::pair(k.stranger_cert, k.stranger_key);
  };
  auto [cert, key] = signer(by_trusted_signer);
  std::string pe = sign(tiny_pe(), cert, key);
  if (nested_by_trusted_signer) {
    // Signs the already signed bytes once more. signed_pe(false, true), for example, has the
    // stranger's signature as primary and the trusted signer's nested in it.
    auto [ncert, nkey] = signer(*nested_by_trusted_signer);
    pe = sign(pe, ncert, nkey, /*nest=*/true);
  }
  return pe;
}

RevocableSigner revocable_signer(const std::string& crl_url) {
  const SigningKit& k = signing_kit();
  static int n = 0;
  // A directory for each call keeps the CA database and the list numbers of different signers
  // apart.
  fs::path dir = k.dir / ("revocable-" + std::to_string(++n));
  fs::create_directories(dir);
  RevocableSigner s{dir / "signer.pem", dir / "signer.key", "", ""};
  make_signer(dir, k.dir / "trusted-ca.key", k.trusted_ca, s.key, s.cert, crl_url);
  std::ofstream(dir / "ca.cnf") << "[ca]\ndefault_ca=test\n[test]\ndatabase=" << (dir / "index.txt").string()
                                << "\ncrlnumber=" << (dir / "crlnumber").string()
                                << "\ndefault_md=sha256\ndefault_crl_days=2\n";
  // Creates the empty database that "openssl ca" needs: no certificate is known as revoked yet.
  std::ofstream(dir / "index.txt");
  std::ofstream(dir / "crlnumber") << "01\n";
  // Makes a list from the database as it stands at the moment of the call, first as PEM, then
  // converted to the DER bytes that are returned.
  auto crl = [&](const std::string& name) {
    run_or_die("openssl", {"ca", "-config", (dir / "ca.cnf").string(), "-gencrl", "-keyfile",
                           (k.dir / "trusted-ca.key").string(), "-cert", k.trusted_ca.string(), "-out",
                           (dir / (name + ".pem")).string()});
    run_or_die("openssl", {"crl", "-in", (dir / (name + ".pem")).string(), "-outform", "DER", "-out",
                           (dir / name).string()});
    return read_bytes(dir / name);
  };
  // The order matters: this list is made while the database is empty, the revocation is then
  // entered, and only the second list contains it. Made after the revocation, both lists would
  // refuse the signer.
  s.empty_crl = crl("empty.crl");
  run_or_die("openssl", {"ca", "-config", (dir / "ca.cnf").string(), "-revoke", s.cert.string(), "-keyfile",
                         (k.dir / "trusted-ca.key").string(), "-cert", k.trusted_ca.string()});
  s.revoking_crl = crl("revoking.crl");
  s.signed_pe = sign(tiny_pe(), s.cert, s.key);
  return s;
}

// Encodes with GLib, so the decoder under test is checked against an independent implementation.
// The string GLib returns has to be released with g_free.
std::string base64(const std::string& bytes) {
  gchar* s = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string out(s);
  g_free(s);
  return out;
}

void UpdaterTest::SetUp() {
  dir_ = kOuterTmp /
         ("tivar-updater-" + std::to_string(::getpid()) + "-" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::remove_all(dir_);
  fs::create_directories(dir_ / "bin");
  fs::create_directories(dir_ / "tmp");
  log_ = dir_ / "starts.log";
  // Both values are saved before they are changed, for TearDown to put back.
  old_path_ = platform::env_raw("PATH");
  old_tmpdir_ = platform::env_raw("TMPDIR");
  // Stand-ins first; openssl and osslsigncode come from the system after them.
  ASSERT_TRUE(platform::env_set("PATH", (dir_ / "bin").string() + ":" + old_path_.value_or("/usr/bin:/bin")));
  ASSERT_TRUE(platform::env_set("TMPDIR", (dir_ / "tmp").string()));
}

void UpdaterTest::TearDown() {
  if (old_path_) (void)platform::env_set("PATH", *old_path_);
  // An unset TMPDIR is unset again, since an empty value would not be the same thing.
  if (old_tmpdir_) {
    (void)platform::env_set("TMPDIR", *old_tmpdir_);
  } else {
    (void)platform::env_unset("TMPDIR");
  }
  fs::remove_all(dir_);
}

// The script writes its name and then each argument in brackets, so an empty argument stays
// visible: cmd /C start "" is logged as "cmd [/C] [start] []". The line goes out in one append,
// which keeps earlier starts in the log.
void UpdaterTest::install_standin(const std::string& name) {
  auto path = dir_ / "bin" / name;
  std::ofstream(path) << "#!/bin/sh\nline='" << name << "'\n"
                      << "for a in \"$@\"; do line=\"$line [$a]\"; done\n"
                      << "printf '%s\\n' \"$line\" >> '" << log_.string() << "'\n";
  ::chmod(path.c_str(), 0755);
}

std::vector<std::string> UpdaterTest::starts() const {
  std::vector<std::string> lines;
  // Before the first start there is no log; the stream then fails to open and the answer is an
  // empty list.
  std::ifstream in(log_);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> UpdaterTest::starts_when(size_t count) const {
  // Looks every 10 ms, at most 2000 times, so about 20 seconds of waiting. After that the lines
  // present are returned as they are, and the caller's comparison fails instead of hanging.
  for (int i = 0; i < 2000 && starts().size() < count; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return starts();
}

std::string UpdaterTest::read_file(const fs::path& p) { return read_bytes(p); }

void UpdaterTest::write_file(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

}  // namespace tivar::shell::test
