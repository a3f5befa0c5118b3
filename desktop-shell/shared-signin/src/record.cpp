#include "tivar/signin/record.hpp"

#include <array>
#include <limits>
#include <nlohmann/json.hpp>

#include "tivar/signin/shared_dir.hpp"

namespace tivar::signin {
namespace {

using nlohmann::json;

bool is_ascii_alnum(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

std::optional<std::uint8_t> read_version(const json& j) {
  if (j.is_number_unsigned() && j.get<std::uint64_t>() <= 255) return static_cast<std::uint8_t>(j.get<std::uint64_t>());
  if (j.is_number_integer() && !j.is_number_unsigned()) {
    auto n = j.get<std::int64_t>();
    if (n >= 0 && n <= 255) return static_cast<std::uint8_t>(n);
  }
  return std::nullopt;  // fractions, exponents, texts, null
}

std::optional<std::int64_t> read_time(const json& j) {
  if (j.is_number_unsigned()) {
    auto n = j.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(n);
  }
  if (j.is_number_integer()) return j.get<std::int64_t>();
  return std::nullopt;
}

std::optional<std::string> read_text(const json& j) {
  if (!j.is_string()) return std::nullopt;
  return j.get<std::string>();
}

std::optional<SharedRecord> from_fields(const json* v, const json* user_id, const json* token,
                                        const json* updated_at) {
  if (!v || !user_id || !token) return std::nullopt;
  auto version = read_version(*v);
  auto id = read_text(*user_id);
  auto refresh = read_text(*token);
  if (!version || !id || !refresh) return std::nullopt;
  std::int64_t time = 0;
  if (updated_at) {
    auto t = read_time(*updated_at);
    if (!t) return std::nullopt;
    time = *t;
  }
  if (*version != 1 || !is_user_id_text(*id) || refresh->size() < 16 || refresh->size() > 4096 ||
      !is_token_text(*refresh)) {
    return std::nullopt;
  }
  return SharedRecord{*version, std::move(*id), std::move(*refresh), time};
}

constexpr std::array<std::string_view, 4> kKnownKeys = {"v", "user_id", "refresh_token", "updated_at"};

}  // namespace

bool is_token_text(std::string_view text) {
  for (unsigned char c : text) {
    if (is_ascii_alnum(c)) continue;
    switch (c) {
      case '+': case '-': case '.': case '/': case '=': case '_': case '~': continue;
      default: return false;
    }
  }
  return true;
}

bool is_user_id_text(std::string_view text) {
  if (text.empty() || text.size() > 64) return false;
  for (unsigned char c : text) {
    if (!is_ascii_alnum(c) && c != '_' && c != '-') return false;
  }
  return true;
}

std::optional<SharedRecord> new_shared_record(std::string user_id, std::string refresh_token) {
  if (!is_user_id_text(user_id)) return std::nullopt;
  if (refresh_token.size() < 16 || refresh_token.size() > 4096 || !is_token_text(refresh_token)) return std::nullopt;
  return SharedRecord{1, std::move(user_id), std::move(refresh_token), now_ms()};
}

std::string to_json(const SharedRecord& record) {
  // The field rules admit nothing JSON escapes, so the texts go in as they are.
  return "{\"v\":" + std::to_string(record.v) + ",\"user_id\":\"" + record.user_id + "\",\"refresh_token\":\"" +
         record.refresh_token + "\",\"updated_at\":" + std::to_string(record.updated_at) + "}";
}

std::optional<SharedRecord> parse_shared_record(std::string_view text) {
  // The JSON reader would skip a byte order mark; stored text with one is not a record.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") return std::nullopt;
  // It would also end the text at a NUL, which JSON allows nowhere.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;

  bool repeated = false;
  std::array<bool, kKnownKeys.size()> seen{};
  json::parser_callback_t watch_keys = [&](int depth, json::parse_event_t event, json& parsed) {
    if (event == json::parse_event_t::key && depth == 1 && parsed.is_string()) {
      const auto& key = parsed.get_ref<const std::string&>();
      for (std::size_t i = 0; i < kKnownKeys.size(); ++i) {
        if (key == kKnownKeys[i]) {
          if (seen[i]) repeated = true;
          seen[i] = true;
        }
      }
    }
    return true;
  };
  json value = json::parse(text.begin(), text.end(), watch_keys, /*allow_exceptions=*/false);
  if (value.is_discarded() || repeated) return std::nullopt;

  if (value.is_object()) {
    auto field = [&](std::string_view key) -> const json* {
      auto it = value.find(key);
      return it == value.end() ? nullptr : &*it;
    };
    return from_fields(field("v"), field("user_id"), field("refresh_token"), field("updated_at"));
  }
  if (value.is_array() && (value.size() == 3 || value.size() == 4)) {
    return from_fields(&value[0], &value[1], &value[2], value.size() == 4 ? &value[3] : nullptr);
  }
  return std::nullopt;
}

}  // namespace tivar::signin
