// Reply channels and argument readers of invoke calls.
#include "framework/invoke.hpp"

#include "framework/internal/invoke_internal.hpp"

namespace tivar::fw {

namespace {

// The compare-exchange lets exactly one caller past, even when two threads answer at once; the
// loser's JSON is dropped. The flag is set before the sink runs, so replied() can be true while
// the sink is still at work.
void answer(ReplyState& s, bool ok, std::string json) {
  bool expected = false;
  if (!s.done.compare_exchange_strong(expected, true)) return;
  if (s.sink) s.sink(ok, std::move(json));
}

std::string args_error(const std::string& key, const std::string& command, const std::string& reason) {
  return "invalid args `" + key + "` for command `" + command + "`: " + reason;
}

// How the JSON reader names a value it did not expect.
std::string describe(const nlohmann::json& v) {
  // Integers and floats keep their JSON digits, and a string is dumped with its quotes and
  // escapes. Arrays and objects are named by kind only, so their contents stay out of the error
  // text.
  switch (v.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "integer `" + v.dump() + "`";
    case nlohmann::json::value_t::number_float: return "floating point `" + v.dump() + "`";
    case nlohmann::json::value_t::string: return "string " + v.dump();
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::object: return "map";
    default: return "value";
  }
}

// The number 5 where a string is wanted gives "invalid type: integer `5`, expected a string".
std::string mismatch(const nlohmann::json& v, const char* expected) {
  return "invalid type: " + describe(v) + ", expected " + expected;
}

// The value under key, or nullptr when absent; errors for a bytes payload or a non-object.
Result<const nlohmann::json*> lookup(const Call& c, const std::string& key) {
  // Both other alternatives must be ruled out before the std::get below, which throws when the
  // variant does not hold a JSON value.
  if (std::holds_alternative<Bytes>(c.payload)) {
    return err(args_error(key, c.command,
                          "command " + c.command + " expected a value for key " + key +
                              " but the IPC call used a bytes payload"));
  }
  if (std::holds_alternative<JsonText>(c.payload)) {
    return err(args_error(key, c.command, "command " + c.command + " read its arguments before they were parsed"));
  }
  const auto& obj = std::get<nlohmann::json>(c.payload);
  if (!obj.is_object()) return err(args_error(key, c.command, mismatch(obj, "a map")));
  auto it = obj.find(key);
  // An absent key is a success holding a null pointer, so that callers can tell it from an error.
  // A found value is pointed to inside c.payload and is valid only until that payload is replaced
  // or destroyed.
  if (it == obj.end()) return static_cast<const nlohmann::json*>(nullptr);
  return &*it;
}

// Only absence counts as missing: {"a":null} passes here, and a typed reader then rejects it with
// "invalid type: null".
Result<const nlohmann::json*> lookup_required(const Call& c, const std::string& key) {
  auto v = lookup(c, key);
  if (v.ok() && !*v) {
    return err(args_error(key, c.command, "command " + c.command + " missing required key " + key));
  }
  return v;
}

Result<std::string> read_string(const Call& c, const std::string& key, const nlohmann::json& v) {
  if (!v.is_string()) return err(args_error(key, c.command, mismatch(v, "a string")));
  return v.get<std::string>();
}

// Integers are accepted as well, so 3 reads as 3.0; those beyond 2^53 may be rounded.
Result<double> read_number(const Call& c, const std::string& key, const nlohmann::json& v) {
  if (!v.is_number()) return err(args_error(key, c.command, mismatch(v, "f64")));
  return v.get<double>();
}

Result<std::uint64_t> read_u64(const Call& c, const std::string& key, const nlohmann::json& v) {
  // The parser stores non-negative integers as unsigned. This test must come first because
  // is_number_integer() is true for them too; what is left for the next branch is a negative such
  // as -1. 1.0 is a float and ends as a type mismatch.
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer()) {
    return err(args_error(key, c.command, "invalid value: integer `" + v.dump() + "`, expected u64"));
  }
  return err(args_error(key, c.command, mismatch(v, "u64")));
}

template <class T, class Read>
Result<std::optional<T>> read_optional(const Call& c, const std::string& key, Read read) {
  auto v = lookup(c, key);
  if (!v.ok()) return err(v.error());
  // Absent and null both mean no value, but a present value of the wrong type is still an error
  // and not nullopt.
  if (!*v || (*v)->is_null()) return std::optional<T>{};
  auto r = read(c, key, **v);
  if (!r.ok()) return err(r.error());
  return std::optional<T>{std::move(r).value()};
}

template <class T, class Read>
Result<T> read_required(const Call& c, const std::string& key, Read read) {
  auto v = lookup_required(c, key);
  if (!v.ok()) return err(v.error());
  return read(c, key, **v);
}

}  // namespace

// Runs when the last Reply copy goes, on whichever thread dropped it. No other owner is left to
// race with, so the sink is called directly instead of through answer().
ReplyState::~ReplyState() {
  if (!done.load() && sink) sink(false, nlohmann::json("command " + command + " returned no reply").dump());
}

Reply make_reply(std::string command, ReplySink sink) {
  auto s = std::make_shared<ReplyState>();
  // Kept for the message that the destructor sends when nobody answered.
  s->command = std::move(command);
  s->sink = std::move(sink);
  return Reply{std::move(s)};
}

void reply_ok(const Reply& r, nlohmann::json value) {
  // Invalid UTF-8 in the value is replaced with U+FFFD; the default strict handler would throw and
  // leave the call without this answer. A Reply without state is ignored.
  if (r.s) answer(*r.s, true, value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void reply_error(const Reply& r, std::string message) {
  if (r.s) {
    // The message is wrapped as a JSON string, since the sink takes JSON text for errors too: no
    // such file becomes "no such file" with its quotes.
    answer(*r.s, false,
           nlohmann::json(std::move(message)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  }
}

bool replied(const Reply& r) { return r.s && r.s->done.load(); }

std::string missing_state_error(const Call& c, const std::string& key) {
  return args_error(key, c.command, "state not managed for field `" + key + "` on command `" + c.command + "`");
}

Status<> parse_json_text(Call& c) {
  const auto* raw = std::get_if<JsonText>(&c.payload);
  // A payload that is already JSON or bytes is a success, so calling this twice does no harm.
  if (!raw) return ok_status();
  auto args = parse_arguments(c.command, raw->text);
  if (!args) return err(args.error());
  // Ends the JsonText that raw points to, so raw must not be used from here on. When parsing fails
  // this is not reached, and the payload stays unread text.
  c.payload = std::move(*args);
  return ok_status();
}

Result<std::string> arg_string(const Call& c, const std::string& key) {
  return read_required<std::string>(c, key, read_string);
}
Result<double> arg_number(const Call& c, const std::string& key) {
  return read_required<double>(c, key, read_number);
}
Result<std::uint64_t> arg_u64(const Call& c, const std::string& key) {
  return read_required<std::uint64_t>(c, key, read_u64);
}
Result<std::optional<std::string>> arg_opt_string(const Call& c, const std::string& key) {
  return read_optional<std::string>(c, key, read_string);
}
Result<std::optional<double>> arg_opt_number(const Call& c, const std::string& key) {
  return read_optional<double>(c, key, read_number);
}
Result<std::optional<std::uint64_t>> arg_opt_u64(const Call& c, const std::string& key) {
  return read_optional<std::uint64_t>(c, key, read_u64);
}
// Returns a copy that outlives the call's payload. A JSON null under the key is returned as a
// value.
Result<nlohmann::json> arg_json(const Call& c, const std::string& key) {
  auto v = lookup_required(c, key);
  if (!v.ok()) return err(v.error());
  return **v;
}

}  // namespace tivar::fw
