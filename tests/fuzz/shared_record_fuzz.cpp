// Any stored text that parses as a shared record holds a valid record, whose JSON form
// parses back to the same record and is itself the same text again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tivar/signin/record.hpp"

namespace {

bool same(const tivar::signin::SharedRecord& a, const tivar::signin::SharedRecord& b) {
  return a.v == b.v && a.user_id == b.user_id && a.refresh_token == b.refresh_token && a.updated_at == b.updated_at;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace signin = tivar::signin;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto record = signin::parse_shared_record(text);
  if (!record) return 0;
  if (record->v != 1 || !signin::is_user_id_text(record->user_id) || !signin::is_token_text(record->refresh_token) ||
      record->refresh_token.size() < 16 || record->refresh_token.size() > 4096)
    std::abort();
  const std::string json = signin::to_json(*record);
  auto again = signin::parse_shared_record(json);
  if (!again || !same(*record, *again) || signin::to_json(*again) != json) std::abort();
  if (!signin::new_shared_record(record->user_id, record->refresh_token)) std::abort();
  return 0;
}
