#include "platform/signature.hpp"

#include <string_view>

#include "platform/process.hpp"

namespace tivar::platform {
namespace {

// The verifier's first words on standard error, as one printable line.
std::string first_line(std::string_view text) {
  auto start = text.find_first_not_of("\r\n");
  if (start == std::string_view::npos) return "";
  text.remove_prefix(start);
  std::string line(text.substr(0, text.find_first_of("\r\n")));
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  }
  return line;
}

}  // namespace

Status<> verify_code_signature(const std::string& path, const SignatureTrust& trust) {
  // osslsigncode would also accept a PE under any other name; only the kinds that carry
  // Authenticode signatures on the target system are let through.
  if (!has_authenticode_suffix(path)) return err("no signature verifier for this kind of file");
  ProcessRequest req;
  req.program = "osslsigncode";
  // Index 0 is the primary signature: without it a valid nested signature is enough for
  // osslsigncode, whatever the primary one says. The revocation lists that the
  // certificates name over http are fetched as the verifier does by default; one that
  // cannot be had fails the check, and the time limit keeps a stalled server from
  // holding it.
  req.args = {"verify", "-index", "0", "-CAfile", trust.ca_file, "-TSA-CAfile", trust.ca_file, "-in", path};
  req.stdin_mode = Input::null_device;
  req.stdout_mode = Output::capture;
  req.stderr_mode = Output::capture;
  req.time_limit = kSignatureCheckLimit;
  auto run = run_process(req);
  if (!run) return err("signature verifier: " + run.error());
  if (run->timed_out) {
    return err("signature check did not end within " + std::to_string(kSignatureCheckLimit.count()) + " s");
  }
  if (run->exit_code != 0) {
    std::string why = first_line(run->err);
    return err("signature did not verify" + (why.empty() ? std::string() : ": " + why));
  }
  return ok_status();
}

}  // namespace tivar::platform
