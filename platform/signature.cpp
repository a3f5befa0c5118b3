#include "platform/signature.hpp"

#include "platform/ascii.hpp"

namespace tivar::platform {

bool has_authenticode_suffix(std::string_view name) {
  return ascii_ends_with_lowercase(name, ".exe") || ascii_ends_with_lowercase(name, ".msi");
}

}  // namespace tivar::platform
