// Bounded random inputs: stored records and stamp files hold whatever bytes another app, a
// crash mid-write or a user put there. None may crash the reader or pass as valid.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <unistd.h>

#include "tivar/signin/record.hpp"
#include "tivar/signin/shared_dir.hpp"

namespace tivar::signin {
namespace {

// The mutations start from a record the parser accepts, so many results are nearly valid and get
// past its first checks.
const std::string kValid =
    R"({"v":1,"user_id":"user-7","refresh_token":"abcDEF0123456789+/=","updated_at":1712345678901})";

// Random bytes, or a valid text cut, stretched or with bytes changed.
std::string mutate(std::mt19937& rng, const std::string& seed) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> kind(0, 4);
  std::string s = seed;
  switch (kind(rng)) {
    case 0: {
      std::string r(std::uniform_int_distribution<std::size_t>(0, 64)(rng), '\0');
      for (auto& c : r) c = static_cast<char>(byte(rng));
      return r;
    }
    case 1:
      return s.substr(0, std::uniform_int_distribution<std::size_t>(0, s.size())(rng));
    case 2:
      // The emptiness test keeps s.size() - 1 from wrapping round to a huge index.
      for (int i = 0; i < 3 && !s.empty(); ++i) {
        s[std::uniform_int_distribution<std::size_t>(0, s.size() - 1)(rng)] = static_cast<char>(byte(rng));
      }
      return s;
    case 3:
      // Inserts one to eight copies of a single character, picked from eleven that matter to JSON
      // syntax or numbers. A position equal to s.size() appends.
      s.insert(std::uniform_int_distribution<std::size_t>(0, s.size())(rng),
               std::string(std::uniform_int_distribution<std::size_t>(1, 8)(rng), "[{\"1,:} -e."[byte(rng) % 11]));
      return s;
    default:
      // Two whole records in a row test that text after the first value is noticed.
      return s + s;
  }
}

TEST(RandomInputTest, RecordParserNeverAcceptsABrokenRecord) {
  // A fixed seed gives the same inputs on each run with the same library, so a failure can be
  // repeated.
  std::mt19937 rng(20261231);
  for (int i = 0; i < 20000; ++i) {
    std::string text = mutate(rng, kValid);
    auto record = parse_shared_record(text);
    // Refusing is fine for any input. Some mutations still leave a valid record, such as a cut at
    // full length, so what is accepted is checked field by field.
    if (!record) continue;
    SCOPED_TRACE(text);
    EXPECT_EQ(record->v, 1);
    EXPECT_TRUE(is_user_id_text(record->user_id));
    EXPECT_GE(record->refresh_token.size(), 16u);
    EXPECT_TRUE(is_token_text(record->refresh_token));
  }
  // Huge and deeply nested inputs.
  EXPECT_FALSE(parse_shared_record(std::string(1 << 20, '[')));
  EXPECT_FALSE(parse_shared_record("[" + std::string(1 << 20, ' ') + "1"));
  // This record is well formed apart from its token of 1048576 characters, so only the length can
  // be the reason to refuse it.
  EXPECT_FALSE(parse_shared_record(R"({"v":1,"user_id":"u","refresh_token":")" + std::string(1 << 20, 'a') + "\"}"));
}

// A second reading of the stamp rule, for ASCII text only.
std::int64_t reference_stamp(const std::string& text) {
  auto begin = text.find_first_not_of(" \t\n\v\f\r");
  if (begin == std::string::npos) return 0;
  auto end = text.find_last_not_of(" \t\n\v\f\r");
  std::string core = text.substr(begin, end - begin + 1);
  // Index of the first digit. For "+" it equals the size, so no digits follow and the result is 0;
  // for "+-5" the search from index 1 meets '-' and also gives 0.
  std::size_t digits = (core[0] == '+' || core[0] == '-') ? 1 : 0;
  if (core.size() == digits || core.find_first_not_of("0123456789", digits) != std::string::npos) return 0;
  // strtoll sets errno on overflow but doesn't clear it on success, so an old ERANGE would turn a
  // good value into 0.
  errno = 0;
  long long value = std::strtoll(core.c_str(), nullptr, 10);
  return errno == ERANGE ? 0 : value;
}

TEST(RandomInputTest, StampReaderAgreesWithTheRuleAndSurvivesAnyFile) {
  std::mt19937 rng(7);
  const std::string ascii = "0123456789+- \t\r\n\v\fx.";
  for (int i = 0; i < 20000; ++i) {
    // Up to 24 characters leaves room for numbers beyond the 19 digits of the largest int64, so
    // overflow can come up too.
    std::string text(std::uniform_int_distribution<std::size_t>(0, 24)(rng), ' ');
    for (auto& c : text) c = ascii[std::uniform_int_distribution<std::size_t>(0, ascii.size() - 1)(rng)];
    SCOPED_TRACE(text);
    ASSERT_EQ(parse_stamp(text), reference_stamp(text));
    (void)parse_stamp(mutate(rng, "1712345678901\n"));
  }

  auto dir = std::filesystem::temp_directory_path() / ("tivar-stamp-random-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string huge(4 << 20, ' ');
  // A lone digit in the middle of 4 MiB of blanks reads as 9 only if the reader gets through at
  // least half the file and trims both sides.
  huge[huge.size() / 2] = '9';
  std::ofstream(dir / kStampFileName, std::ios::binary) << huge;
  EXPECT_EQ(read_signed_out_at(dir.string()), 9);
  // The last two bytes begin a three-byte UTF-8 sequence that is cut off. The digits before it
  // must not be taken as a stamp.
  std::ofstream(dir / kStampFileName, std::ios::binary | std::ios::trunc) << "17123\xE2\x80";
  EXPECT_EQ(read_signed_out_at(dir.string()), 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tivar::signin
