// Semantic Versioning 2.0.0 version texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace tivar::manifest {

struct SemVer {
  uint64_t major = 0;
  uint64_t minor = 0;
  uint64_t patch = 0;
  std::string pre_release;  // without the '-'; empty when none
  std::string build;        // without the '+'; empty when none
};

Result<SemVer> parse_semver(std::string_view text);

}  // namespace tivar::manifest
