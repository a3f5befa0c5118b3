// The bytes of one invoke call between the web process and the UI side, and the arguments
// read from them: nothing of the name is lost, nothing malformed is taken, and JSON nested
// past the limit is refused before a value is built.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/internal/bridge_message.hpp"
#include "framework/payload.hpp"

namespace {

namespace fw = tivar::fw;
namespace bridge = tivar::fw::bridge;
using nlohmann::json;

// Sends frames and replies through the bridge's encoder and decoder and checks that every field
// survives, then feeds the decoder messages that are damaged in one place each. The argument
// parser is tested on the same kind of raw bytes, with payloads on either side of the depth limit.
// The two small converters let the tests write everything as strings; the one to bytes only views
// its text, so that text must outlive the span.
std::span<const std::uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Copies by length, so NUL bytes in the middle are kept.
std::string text(std::span<const std::uint8_t> b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }

// Two levels give "[[]]": the result is valid JSON with twice as many characters as levels.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(BridgeMessage, EveryFieldComesBackWithEveryByte) {
  struct Row {
    std::string command, url, payload;
    bool main, current, raw;
  };
  // Strings with a NUL inside are given with their length, since the constructor would otherwise
  // stop at the NUL: 15 + 1 + 4 = 20 bytes for the second row. The 70000-byte URL and 100000-byte
  // payload need lengths that do not fit in 16 bits.
  const std::vector<Row> rows = {
      {"tivar_app_ready", "https://app.tivar.ir/app/pelk", "{}", true, true, false},
      {std::string("tivar_app_ready\0evil", 20), "https://a/", "{}", true, true, false},
      {std::string("\0", 1), "", "", false, false, false},
      {"", "", std::string("\0\xff\0", 3), true, false, true},
      {"plugin:event|emit", std::string(70000, 'u'), std::string(100000, 'p'), false, true, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(json(row.command).dump());
    bridge::InvokeFrame in{row.command, row.url, row.main, row.current, row.raw, bytes(row.payload)};
    auto wire = bridge::encode(in);
    auto out = bridge::decode(wire);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->command, row.command);
    EXPECT_EQ(out->document_url, row.url);
    EXPECT_EQ(text(out->payload), row.payload);
    EXPECT_EQ(out->main_frame, row.main);
    EXPECT_EQ(out->current_document, row.current);
    EXPECT_EQ(out->raw_bytes, row.raw);
    // Encoding the decoded frame again must give the very same bytes, which also covers a field
    // the checks above might not name.
    EXPECT_EQ(bridge::encode(*out), wire);
  }
}

TEST(BridgeMessage, AnythingButOneWholeFrameIsRefused) {
  // The cuts below follow this frame's layout: a format byte, a flag byte, 4 bytes of URL length,
  // the 10 bytes of the URL, 4 bytes of name length, the name, then the payload. The name length
  // therefore starts at 2 + 4 + 10 = 16. In the last row the name starts at 20, and 20 +
  // 4294967295 wraps to 19 in 32 bits, so a bounds check done in that width would let it through.
  const std::string good = text(bridge::encode({"cmd", "https://a/", true, true, false, bytes("{}")}));
  struct Row {
    const char* what;
    std::string message;
  };
  const std::vector<Row> rows = {
      {"empty", ""},
      {"format byte only", good.substr(0, 1)},
      {"another format", "\x02" + good.substr(1)},
      {"unknown flag", good.substr(0, 1) + "\x0b" + good.substr(2)},
      {"URL length cut short", good.substr(0, 4)},
      {"URL longer than the message", good.substr(0, 2) + std::string("\xff\xff\xff\x7f", 4) + good.substr(6)},
      {"name missing", good.substr(0, 2 + 4 + 10)},
      {"name longer than the rest", good.substr(0, 2 + 4 + 10) + std::string("\x04\x00\x00\x00", 4) + "cm"},
      {"name length of 4 GiB - 1", good.substr(0, 2 + 4 + 10) + std::string("\xff\xff\xff\xff", 4) + "cmd{}"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_FALSE(bridge::decode(bytes(row.message)));
  }
}

TEST(BridgeReply, TheAnswerComesBackAsTheTextItWas) {
  struct Row {
    bool ok;
    std::string json;
  };
  const std::vector<Row> rows = {
      {true, "false"},
      {false, "\"Command x not allowed by ACL\""},
      {true, ""},
      {true, std::string(100000, '7')},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.json.substr(0, 40));
    const std::string wire = bridge::encode_reply(row.ok, row.json);
    // What the UI side sends: the bytes and the NUL the string keeps after them.
    auto out = bridge::decode_reply({reinterpret_cast<const std::uint8_t*>(wire.c_str()), wire.size() + 1});
    ASSERT_TRUE(out);
    EXPECT_EQ(out->ok, row.ok);
    EXPECT_EQ(std::string(out->json), row.json);
  }
  // The bad replies are an empty one, a first byte with nothing after it, a text without the
  // closing NUL, and a first byte of 2 in front of an otherwise complete text.
  for (std::string bad : {std::string(), std::string("\1", 1), std::string("\1true", 5),
                          std::string("\2true\0", 6)}) {
    SCOPED_TRACE(json(bad).dump());
    EXPECT_FALSE(bridge::decode_reply(bytes(bad)));
  }
}

TEST(BridgeReply, AFailureOnTheWayIsAJsonString) {
  const std::vector<std::string> texts = {"no reply", "say \"hi\" \\ then\n\tgo", std::string("\0\x1f\x7f", 3), "سلام"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(json(text).dump());
    // Parsing back, instead of comparing the spelling, accepts any valid way of escaping. A raw
    // control character would make the parse throw.
    EXPECT_EQ(json::parse(bridge::json_string(text)), text);
  }
}

TEST(BridgePayload, BracketsInStringsAreText) {
  auto args = fw::parse_arguments("cmd", bytes(R"({"text":"[{not nesting}]","n":[1,{"a":[]}]})"));
  ASSERT_TRUE(args);
  EXPECT_EQ(*args, json::parse(R"({"text":"[{not nesting}]","n":[1,{"a":[]}]})"));
}

TEST(BridgePayload, NestingPastTheLimitIsRefusedNamingTheCommand) {
  // This text spells out 256 while the rows take their depth from the constant, so the two have to
  // agree.
  const std::string too_deep =
      "invalid args for command `tivar_open_window`: the payload nests deeper than 256 levels";
  struct Row {
    std::string payload, want;
  };
  // An object counts as a level like an array does: "{" around 255 arrays makes 256 and passes,
  // around 256 arrays it makes 257 and is refused. The bracket runs inside strings are longer than
  // the limit on purpose, as counting them would refuse the payload. The last row stays within the
  // limit and so gets the parser's own error.
  const std::vector<Row> rows = {
      {nested(fw::kMaxPayloadDepth), "ok"},
      {"{\"a\":" + nested(fw::kMaxPayloadDepth - 1) + "}", "ok"},
      {nested(fw::kMaxPayloadDepth + 1), too_deep},
      {"{\"a\":" + nested(fw::kMaxPayloadDepth) + "}", too_deep},
      {nested(1000000), too_deep},
      {std::string(1000000, '{'), too_deep},  // not even JSON: refused before it is read
      {"\"" + std::string(1000, '[') + "\"", "ok"},  // brackets in a string are text
      {"[\"\\\"" + std::string(300, '[') + "\"]", "ok"},  // and an escaped quote does not end it
      {"{\"a\":", "invalid args for command `tivar_open_window`: the payload is not JSON"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.payload.substr(0, 40));
    auto r = fw::parse_arguments("tivar_open_window", bytes(row.payload));
    EXPECT_EQ(r ? "ok" : r.error(), row.want);
  }
}

}  // namespace
