/*
 * Appends name to dir, adding a backslash even when dir is empty.
 */
#include "platform/path.hpp"

namespace tivar::platform {

std::string join_path(std::string dir, std::string_view name) {
  if (dir.empty() || (dir.back() != '\\' && dir.back() != '/')) dir += '\\';
  dir += name;
  return dir;
}

}  // namespace tivar::platform
