// Argument readers and reply channels of invoke calls, on calls made by hand.
#include <gtest/gtest.h>

#include <thread>

#include "framework/internal/invoke_internal.hpp"
#include "framework/invoke.hpp"

namespace fw = tivar::fw;
using nlohmann::json;

namespace {

// Builds invoke calls by hand and checks what the argument readers return and what arrives on the
// reply channel. Each reader result is flattened into one string, so values, absent options and
// error texts fit in a single table. For the channel tests, a shared list records every answer in
// order of arrival, which makes a second or missing answer visible.
struct Answers {
  std::vector<std::pair<bool, std::string>> seen;
};

// The command is stored before make_reply is called, because the channel is given the name from
// the call. The callback holds its own share of the list, so the list lives as long as the channel
// may answer; with a null list the answers are dropped.
fw::Call make_call(std::string cmd, fw::Payload payload, std::shared_ptr<Answers> out = nullptr) {
  fw::Call c;
  c.command = std::move(cmd);
  c.payload = std::move(payload);
  c.reply = fw::make_reply(c.command, [out](bool ok, std::string j) {
    if (out) out->seen.emplace_back(ok, std::move(j));
  });
  return c;
}

// The value is dumped as JSON, which keeps its type visible: an integer 3 read as a number must
// print as "3.0".
template <class T>
std::string outcome(const tivar::Result<T>& r) {
  if (!r.ok()) return "error: " + r.error();
  // The branch is chosen at compile time, since has_value and the second dereference do not exist
  // for plain types. In **r the first star opens the result and the second the optional.
  if constexpr (std::is_same_v<T, std::optional<std::string>> || std::is_same_v<T, std::optional<double>> ||
                std::is_same_v<T, std::optional<std::uint64_t>>) {
    return r->has_value() ? "value: " + json(**r).dump() : "absent";
  } else {
    return "value: " + json(*r).dump();
  }
}

TEST(InvokeArgs, ReadersGiveTheValueOrTheFixedTexts) {
  const std::string bytes_reason =
      "invalid args `url` for command `cmd`: command cmd expected a value for key url but the IPC call used a "
      "bytes payload";
  struct Row {
    const char* what;
    fw::Payload payload;
    std::function<std::string(const fw::Call&)> read;
    std::string want;
  };
  // Null is a type error for a required key but counts as absent for an optional one. A bytes
  // payload is an error even for an optional key and even when empty. The u64 row uses 2^64 - 1,
  // which a reader going through a signed integer or a double would not return exactly.
  const std::vector<Row> rows = {
      {"string", json{{"url", "https://x"}}, [](auto& c) { return outcome(fw::arg_string(c, "url")); },
       "value: \"https://x\""},
      {"missing string", json::object(), [](auto& c) { return outcome(fw::arg_string(c, "url")); },
       "error: invalid args `url` for command `cmd`: command cmd missing required key url"},
      {"null for a string", json{{"url", nullptr}}, [](auto& c) { return outcome(fw::arg_string(c, "url")); },
       "error: invalid args `url` for command `cmd`: invalid type: null, expected a string"},
      {"number for a string", json{{"url", 5}}, [](auto& c) { return outcome(fw::arg_string(c, "url")); },
       "error: invalid args `url` for command `cmd`: invalid type: integer `5`, expected a string"},
      {"bytes payload", fw::Bytes{1, 2}, [](auto& c) { return outcome(fw::arg_string(c, "url")); }, "error: " + bytes_reason},
      {"bytes payload, optional key", fw::Bytes{}, [](auto& c) { return outcome(fw::arg_opt_string(c, "url")); },
       "error: " + bytes_reason},
      {"optional absent", json::object(), [](auto& c) { return outcome(fw::arg_opt_string(c, "url")); }, "absent"},
      {"optional null", json{{"url", nullptr}}, [](auto& c) { return outcome(fw::arg_opt_number(c, "url")); }, "absent"},
      {"number from an integer", json{{"url", 3}}, [](auto& c) { return outcome(fw::arg_number(c, "url")); }, "value: 3.0"},
      {"number from a string", json{{"url", "3"}}, [](auto& c) { return outcome(fw::arg_opt_number(c, "url")); },
       "error: invalid args `url` for command `cmd`: invalid type: string \"3\", expected f64"},
      {"u64", json{{"url", 18446744073709551615ull}}, [](auto& c) { return outcome(fw::arg_u64(c, "url")); },
       "value: 18446744073709551615"},
      {"negative u64", json{{"url", -1}}, [](auto& c) { return outcome(fw::arg_u64(c, "url")); },
       "error: invalid args `url` for command `cmd`: invalid value: integer `-1`, expected u64"},
      {"fraction for u64", json{{"url", 1.5}}, [](auto& c) { return outcome(fw::arg_opt_u64(c, "url")); },
       "error: invalid args `url` for command `cmd`: invalid type: floating point `1.5`, expected u64"},
      {"payload not an object", json::array({1}), [](auto& c) { return outcome(fw::arg_string(c, "url")); },
       "error: invalid args `url` for command `cmd`: invalid type: sequence, expected a map"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    fw::Call c = make_call("cmd", row.payload);
    EXPECT_EQ(row.read(c), row.want);
  }
}

TEST(InvokeReply, AnswersExactlyOnceAndADroppedChannelStillAnswers) {
  auto out = std::make_shared<Answers>();
  {
    fw::Call c = make_call("first", json::object(), out);
    // Both copies must share one answered state: the reply goes out through the copy, and the
    // original must then refuse the second one.
    fw::Reply copy = c.reply;
    std::thread other([copy]() { fw::reply_ok(copy, json{{"a", 1}}); });
    // Joining first fixes the order, so the error below is certain to come second.
    other.join();
    fw::reply_error(c.reply, "too late");
    EXPECT_TRUE(fw::replied(c.reply));
  }
  { fw::Call dropped = make_call("second", json::object(), out); }
  // Exactly two entries: the late error added nothing, nor did the end of the block that destroyed
  // the answered call. The dropped call answered by itself, with its error text encoded as a JSON
  // string.
  EXPECT_EQ(out->seen, (std::vector<std::pair<bool, std::string>>{
                           {true, "{\"a\":1}"}, {false, "\"command second returned no reply\""}}));
}

}  // namespace
