#include "platform/signature.hpp"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/process.hpp"

namespace tivar::platform {
namespace {

bool has_authenticode_name(std::string name) {
  auto slash = name.find_last_of('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  auto ends_with = [&](std::string_view s) { return name.size() >= s.size() && name.ends_with(s); };
  return ends_with(".exe") || ends_with(".msi");
}

}  // namespace

Status<> verify_code_signature(const std::string& path, const SignatureTrust& trust) {
  // osslsigncode would also accept a PE under any other name; only the kinds that carry
  // Authenticode signatures on the target system are let through.
  if (!has_authenticode_name(path)) return err("no signature verifier for this kind of file");
  ProcessRequest req;
  req.program = "osslsigncode";
  // Revocation lists named in the certificates are fetched as the verifier does by default.
  req.args = {"verify", "-CAfile", trust.ca_file, "-TSA-CAfile", trust.ca_file, "-in", path};
  req.stdin_mode = Input::null_device;
  req.stdout_mode = Output::capture;
  req.stderr_mode = Output::capture;
  auto run = run_process(req);
  if (!run) return err("signature verifier: " + run.error());
  if (run->exit_code != 0) return err("signature did not verify");
  return ok_status();
}

}  // namespace tivar::platform
