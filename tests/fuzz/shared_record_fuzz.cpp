// Stored text to a shared record: whatever another app left in the store, a text that reads
// as a record is a valid one, and its JSON form reads back as the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "desktop-shell/shared-signin/src/record.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tivar::signin;
  auto record = parse_shared_record(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!record) return 0;
  if (record->v != 1 || !is_user_id_text(record->user_id) || !is_token_text(record->refresh_token)) std::abort();
  auto again = parse_shared_record(to_json(*record));
  if (!again || again->user_id != record->user_id || again->refresh_token != record->refresh_token ||
      again->updated_at != record->updated_at) {
    std::abort();
  }
  return 0;
}
