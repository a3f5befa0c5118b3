// The self-updater's download: the page announces an installer, then sends it in base64
// pieces into a file of the user's own under the temporary directory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/result.hpp"
#include "src/main/download_slot.hpp"

namespace tivar::shell {

inline constexpr const char* kUpdateDirName = "tivar-update";

struct UpdateProgress {
  std::uint64_t received = 0;
  std::uint64_t total = 0;
  std::int32_t percent = -1;
};

// Last path component, only [A-Za-z0-9._-] kept, outer dots removed, 1..128 characters,
// one of the four installer suffixes. Errors: "bad installer name", "unsupported installer kind".
Result<std::string> sanitize_installer_name(std::string_view requested);

// -1 for no announced size, else the rounded share, at most 100.
std::int32_t update_percent(std::uint64_t received, std::uint64_t total);

// The progress event's payload: keys in the order received, total, percent.
nlohmann::ordered_json update_progress_payload(const UpdateProgress& p);
// The same as compact JSON text, as pages receive it.
std::string update_progress_json(const UpdateProgress& p);

// A path for a JSON reply: bytes that are not UTF-8 become U+FFFD.
std::string path_as_text(const std::string& path);

// The update directory under the user's temporary directory, and the one beside it,
// "tivar-update-{uid}", used when something that is not the user's own directory holds
// the first one's name.
std::string update_dir();
std::string per_user_update_dir();

// Answers the installer's path.
Result<std::string> update_begin(DownloadSlot& slot, std::string_view filename, std::uint64_t total);
// Answers the progress after the piece; `received` is the new `written`. The piece's text
// is decoded in its own buffer, so a caller that moves it in makes no copy.
Result<UpdateProgress> update_chunk(DownloadSlot& slot, std::string_view data);

}  // namespace tivar::shell
