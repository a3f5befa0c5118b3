// The self-updater's one download at a time, registered in the state registry by setup.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace tivar::shell {

struct Download {
  std::string path;          // the update directory followed by the accepted name
  std::uint64_t total = 0;   // announced size; 0 when none was announced
  std::uint64_t written = 0;
};

struct DownloadSlot {
  std::mutex lock;
  std::optional<Download> current;  // empty until the first begin; never emptied again
};

}  // namespace tivar::shell
