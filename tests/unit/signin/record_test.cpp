/*
 * Pins which stored texts count as a shared sign-in record and which values a new record may be
 * built from. Parsing is driven by a table of JSON texts, each with the timestamp expected or none
 * for a refusal. Building is checked through the clock, the exact JSON text and a trip back
 * through the parser. The token's alphabet is tested apart from its length, because the two rules
 * are enforced separately.
 */
#include "tivar/signin/record.hpp"

#include <gtest/gtest.h>

#include "tivar/signin/shared_dir.hpp"

namespace tivar::signin {
namespace {

// Exactly 16 characters, the shortest token accepted; the table below refuses one of 15.
const std::string kToken16 = "abcdefghijklmnop";

TEST(RecordParseTest, AcceptsOnlyValidRecords) {
  struct Row {
    std::string text;
    std::optional<std::int64_t> updated_at;  // none: not a record
  };
  // The token with its JSON quotes, ready to be spliced into the raw strings below.
  const std::string t = "\"" + kToken16 + "\"";
  // A record is an object with its keys in any order, or an array of version, user id, token and
  // an optional timestamp. A missing timestamp reads as 0, so 0 here still means accepted, while
  // an explicit null is refused. The version must be written as the integer 1: 1.0 and 1e0 fail,
  // and so does 257, which would become 1 if cut to eight bits. A user id has 1 to 64 characters,
  // and known keys may not repeat. JSON white space may surround the value, but a byte order mark
  // may not come first.
  const Row rows[] = {
      {R"({"v":1,"user_id":"u-1","refresh_token":)" + t + "}", 0},
      {R"({"refresh_token":)" + t + R"(,"updated_at":77,"user_id":"u_1","v":1})", 77},
      {"[1,\"u\"," + t + "]", 0},
      {"[1,\"u\"," + t + ",5]", 5},
      {"[1,\"u\"," + t + ",5,6]", std::nullopt},
      {"[1,\"u\"]", std::nullopt},
      {R"({"v":1,"user_id":"u","refresh_token":)" + t + R"(,"extra":{"v":[2,null]}})", 0},
      {R"({"v":1,"v":1,"user_id":"u","refresh_token":)" + t + "}", std::nullopt},
      {R"({"v":1,"user_id":"u","refresh_token":)" + t + R"(,"updated_at":1,"updated_at":1})", std::nullopt},
      {R"({"v":1,"user_id":"u","refresh_token":)" + t + R"(,"x":1,"x":2})", 0},  // unknown keys may repeat
      {R"({"v":2,"user_id":"u","refresh_token":)" + t + "}", std::nullopt},
      {R"({"v":1.0,"user_id":"u","refresh_token":)" + t + "}", std::nullopt},
      {R"({"v":1e0,"user_id":"u","refresh_token":)" + t + "}", std::nullopt},
      {R"({"v":"1","user_id":"u","refresh_token":)" + t + "}", std::nullopt},
      {R"({"v":257,"user_id":"u","refresh_token":)" + t + "}", std::nullopt},
      {R"({"v":1,"user_id":"u","refresh_token":)" + t + R"(,"updated_at":null})", std::nullopt},
      {R"({"v":1,"user_id":"u","refresh_token":)" + t + R"(,"updated_at":1.5})", std::nullopt},
      {R"({"v":1,"user_id":"u","refresh_token":)" + t + R"(,"updated_at":-9223372036854775808})", INT64_MIN},
      {R"({"v":1,"user_id":"u","refresh_token":)" + t + R"(,"updated_at":9223372036854775808})", std::nullopt},
      {R"({"v":1,"user_id":"u"})", std::nullopt},
      {R"({"v":1,"refresh_token":)" + t + "}", std::nullopt},
      {R"({"v":1,"user_id":")" + std::string(65, 'a') + R"(","refresh_token":)" + t + "}", std::nullopt},
      {R"({"v":1,"user_id":")" + std::string(64, 'a') + R"(","refresh_token":)" + t + "}", 0},
      {R"({"v":1,"user_id":"a b","refresh_token":)" + t + "}", std::nullopt},
      {R"({"v":1,"user_id":"a.b","refresh_token":)" + t + "}", std::nullopt},
      {R"({"v":1,"user_id":"","refresh_token":)" + t + "}", std::nullopt},
      {R"({"v":1,"user_id":"\u0041","refresh_token":)" + t + "}", 0},  // escapes are decoded
      {R"({"v":1,"user_id":"u","refresh_token":"abcdefghijklmno"})", std::nullopt},
      {R"({"v":1,"user_id":"u","refresh_token":"abcdefghijklmno%"})", std::nullopt},
      {R"({"v":1,"user_id":"u","refresh_token":"abcdefghijklmno "})", std::nullopt},
      {" \n\t{\"v\":1,\"user_id\":\"u\",\"refresh_token\":" + t + "}\r\n ", 0},
      {R"({"v":1,"user_id":"u","refresh_token":)" + t + "} {}", std::nullopt},
      {R"({"v":1,"user_id":"u","refresh_token":)" + t + "}x", std::nullopt},
      {"\xEF\xBB\xBF{\"v\":1,\"user_id\":\"u\",\"refresh_token\":" + t + "}", std::nullopt},
      // A NUL after the value, as a C string's end, is a character after the value all the same.
      {R"({"v":1,"user_id":"u","refresh_token":)" + t + std::string("}\0", 2), std::nullopt},
      {R"({"v":1,"user_id":"u","refresh_token":)" + t + std::string("}\0{}", 4), std::nullopt},
      {"", std::nullopt},
      {"1", std::nullopt},
      {"null", std::nullopt},
      {"\"text\"", std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    auto record = parse_shared_record(row.text);
    // Stops the test on a mismatch, so that *row.updated_at below is read only when it holds a
    // value.
    ASSERT_EQ(record.has_value(), row.updated_at.has_value());
    if (record) {
      EXPECT_EQ(record->v, 1);
      EXPECT_EQ(record->refresh_token, kToken16);
      EXPECT_EQ(record->updated_at, *row.updated_at);
    }
  }
}

TEST(RecordNewTest, BuildsOnlyValidRecordsStampedNow) {
  // Taken before the record is built; with the second reading below it brackets the timestamp
  // without assuming how long the call takes.
  auto before = now_ms();
  auto record = new_shared_record("user_1-x", kToken16);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->v, 1);
  EXPECT_GE(record->updated_at, before);
  EXPECT_LE(record->updated_at, now_ms());

  // A fixed time makes the whole JSON text predictable, including its key order and the lack of
  // spaces.
  record->updated_at = 1712345678901;
  EXPECT_EQ(to_json(*record),
            R"({"v":1,"user_id":"user_1-x","refresh_token":"abcdefghijklmnop","updated_at":1712345678901})");
  // What is written must be readable again, with the id and the 13-digit time unchanged.
  auto back = parse_shared_record(to_json(*record));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->user_id, "user_1-x");
  EXPECT_EQ(back->updated_at, 1712345678901);

  struct Row {
    std::string user_id, token;
    bool ok;
  };
  // Tokens may have up to 4096 characters, and 4097 is one too many. The third row holds the
  // allowed punctuation and digits, 17 characters in all. The é in the fifth row is a letter, but
  // user ids take no non-ASCII bytes.
  const Row rows[] = {
      {"u", std::string(4096, 'A'), true},
      {"u", std::string(4097, 'A'), false},
      {"u", "+-./=_~0123456789", true},
      {"u", " " + kToken16, false},  // no trimming
      {"\xC3\xA9", kToken16, false},
      {"", kToken16, false},
  };
  for (const auto& row : rows) {
    // Shows the token's size instead of its text, which can run to thousands of characters.
    SCOPED_TRACE(row.user_id + " / " + std::to_string(row.token.size()));
    EXPECT_EQ(new_shared_record(row.user_id, row.token).has_value(), row.ok);
  }
}

TEST(RecordNewTest, TokenAlphabet) {
  std::string allowed = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+-./=_~";
  for (int c = 0; c < 256; ++c) {
    // Tries each of the 256 byte values as a one-character string. That one character can pass
    // shows that is_token_text judges the alphabet and leaves the minimum of 16 to its callers.
    std::string one(1, static_cast<char>(c));
    SCOPED_TRACE(c);
    EXPECT_EQ(is_token_text(one), allowed.find(static_cast<char>(c)) != std::string::npos && c != 0);
  }
  // An empty string holds no forbidden character, so it passes here, though no record may carry it
  // as a token.
  EXPECT_TRUE(is_token_text(""));
}

}  // namespace
}  // namespace tivar::signin
