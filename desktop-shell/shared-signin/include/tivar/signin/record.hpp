// The shared record: the platform user's id and a refresh token, stored as JSON text in the
// OS credential store under one address that every desktop app of the platform uses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tivar::signin {

// Exists only in valid form: built by new_shared_record or parse_shared_record.
struct SharedRecord {
  std::uint8_t v = 1;
  std::string user_id;        // 1..64 bytes of [A-Za-z0-9_-]
  std::string refresh_token;  // 16..4096 bytes of the token alphabet
  std::int64_t updated_at = 0;
};

// A..Z a..z 0..9 and + - . / = _ ~, nothing else.
bool is_token_text(std::string_view text);
bool is_user_id_text(std::string_view text);

// v 1, updated_at now; none when either text breaks its rule. No trimming.
std::optional<SharedRecord> new_shared_record(std::string user_id, std::string refresh_token);

// {"v":1,"user_id":"…","refresh_token":"…","updated_at":…}, compact, keys in field order.
std::string to_json(const SharedRecord& record);

// Stored text to a record; none for anything that is not exactly a valid record.
std::optional<SharedRecord> parse_shared_record(std::string_view text);

}  // namespace tivar::signin
