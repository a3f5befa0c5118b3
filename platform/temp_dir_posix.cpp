#include "platform/temp_dir.hpp"

#include "platform/env.hpp"

namespace tivar::platform {

std::string temp_dir() {
  auto v = env_raw("TMPDIR");
  if (v && !v->empty()) return *v;
  return "/tmp";
}

}  // namespace tivar::platform
