// One invoke call of a page: who called (from the engine, never from the page), what, and
// the channel that answers it exactly once.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/app.hpp"
#include "framework/payload.hpp"
#include "framework/window.hpp"
#include "platform/result.hpp"

namespace tivar::fw {

struct ReplyState;

// Copyable; the first answer wins and later ones are ignored. Usable from any thread. When the
// last copy goes away unanswered, the call is rejected with "command {} returned no reply".
struct Reply {
  std::shared_ptr<ReplyState> s;
};
void reply_ok(const Reply& r, nlohmann::json value);
void reply_error(const Reply& r, std::string message);
bool replied(const Reply& r);

// Handed to the handler by reference; a command that answers later moves it into its task,
// so that the payload is never copied.
struct Call {
  std::string command;  // every byte the page sent
  Payload payload;
  App app;
  Window window;
  std::string webview_label;
  std::string document_url;  // the calling document's own address, from the engine
  bool main_frame = true;
  Reply reply;
};

// Parses a JsonText payload in place, as every other call's is parsed (same errors); other
// payloads are left as they are.
Status<> parse_json_text(Call& c);

// Argument readers. Errors are the full rejection text:
// "invalid args `{key}` for command `{command}`: {reason}".
Result<std::string> arg_string(const Call& c, const std::string& key);
Result<double> arg_number(const Call& c, const std::string& key);
Result<std::uint64_t> arg_u64(const Call& c, const std::string& key);
// Absent or JSON null give nullopt.
Result<std::optional<std::string>> arg_opt_string(const Call& c, const std::string& key);
Result<std::optional<double>> arg_opt_number(const Call& c, const std::string& key);
Result<std::optional<std::uint64_t>> arg_opt_u64(const Call& c, const std::string& key);
// The raw value under `key` (the payload must be an object holding it).
Result<nlohmann::json> arg_json(const Call& c, const std::string& key);

std::string missing_state_error(const Call& c, const std::string& key);

// Registered state by type, named by `key` in the error when nothing of T is registered.
template <class T>
Result<std::shared_ptr<T>> arg_state(const Call& c, const std::string& key) {
  auto v = state<T>(c.app);
  if (!v) return err(missing_state_error(c, key));
  return v;
}

}  // namespace tivar::fw
