/*
 * Reads, sets and removes environment variables through the C library, with values passed on byte
 * for byte and errno turned into text on failure.
 */
#include "platform/env.hpp"

#include <cerrno>
#include <cstdlib>

#include "platform/os_error.hpp"

namespace tivar::platform {

std::optional<std::string> env_raw(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  if (v == nullptr) return std::nullopt;
  // Copied at once, since a later setenv or unsetenv may invalidate getenv's pointer.
  return std::string(v);
}

Status<> env_set(const std::string& name, const std::string& value) {
  if (::setenv(name.c_str(), value.c_str(), 1) != 0) return err(os_error_text(errno));
  return ok_status();
}

Status<> env_unset(const std::string& name) {
  if (::unsetenv(name.c_str()) != 0) return err(os_error_text(errno));
  return ok_status();
}

}  // namespace tivar::platform
