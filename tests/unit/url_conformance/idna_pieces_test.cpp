// Long host names are converted piece by piece; the result must be ICU's whole-name result
// for every name, which these cases compare, and the time linear in the name's length.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/utf16.h>

#include "platform/url/idna.hpp"
#include "tests/fixtures/testdata.hpp"
#include "tests/unit/url_conformance/wpt_json.hpp"

namespace {

namespace idna = tivar::url::idna;

std::string repeat(const std::string& unit, std::size_t bytes) {
  std::string out;
  while (out.size() < bytes) out += unit;
  return out;
}

// Long results shortened, so that a failure stays readable.
std::string describe(const tivar::Result<std::string>& r) {
  if (!r) return "fails: " + r.error();
  if (r->size() <= 120) return "ok " + *r;
  return "ok " + r->substr(0, 40) + "..." + r->substr(r->size() - 40) + " (" + std::to_string(r->size()) + " bytes, hash " +
         std::to_string(std::hash<std::string>{}(*r)) + ")";
}

void expect_as_whole(const std::string& name, std::size_t piece_bytes) {
  EXPECT_EQ(describe(idna::to_ascii_in_pieces(name, piece_bytes)), describe(idna::to_ascii_whole(name)));
}

// Every host of the WPT IDNA files, alone and beside labels that bring the name-wide bidi
// rule into play, cut at every label.
TEST(IdnaPieces, EveryWptHostConvertsLabelByLabelAsWhole) {
  std::vector<std::string> inputs;
  for (const char* file : {"toascii.json", "IdnaTestV2.json"}) {
    auto cases = wpt::load_json(std::string(TIVAR_TESTDATA_DIR) + "/wpt/" + file);
    TIVAR_REQUIRE_TESTDATA(cases, std::string(TIVAR_TESTDATA_DIR) + "/wpt/" + file);
    for (const auto& c : *cases)
      if (c.is_object()) inputs.push_back(c.at("input").get<std::string>());
  }
  const std::string partners[] = {"\xD7\x90", "0", "a", "\xD9\xA1", "xn--4db"};  // א, 0, a, ١, א as ACE
  const std::string separators[] = {".", "\xE3\x80\x82"};  // full stop, ideographic full stop
  for (const auto& input : inputs) {
    SCOPED_TRACE(nlohmann::json(input).dump());
    expect_as_whole(input, 0);
    for (const auto& partner : partners) {
      for (const auto& dot : separators) {
        expect_as_whole(input + dot + partner, 0);
        expect_as_whole(partner + dot + input, 0);
      }
    }
    if (HasFailure()) break;
  }
}

TEST(IdnaPieces, LongNamesConvertAsTheWholeName) {
  const std::string e = "\xC3\xA9";  // é
  const std::string alef = "\xD8\xA7";  // ا
  struct Row {
    const char* what;
    std::string name;
  };
  const std::vector<Row> rows = {
      {"non-ASCII labels", repeat(e + ".", 8000)},
      {"right-to-left labels", repeat(alef + ".", 8000)},
      {"right-to-left labels, one far label breaking the bidi rule", "0a." + repeat(e + ".", 8000) + alef},
      {"left-to-right labels, one far label breaking the bidi rule", "0a." + repeat(e + ".", 8000) + "b"},
      {"ACE labels", e + "." + repeat("xn--9ca.", 8000)},
      {"a right-to-left ACE label far away", "0a." + repeat(e + ".", 8000) + "xn--mgb"},
      {"ideographic full stops", repeat(e + "\xE3\x80\x82", 8000)},
      {"full-width full stops and capitals", repeat("\xC3\x89\xEF\xBC\x8E", 8000)},
      {"labels with marks", repeat("a\xCC\x81\xCC\x96.", 8000)},
      {"joiners", repeat("a\xE2\x80\x8D.", 8000)},
      {"a disallowed code point at the end", repeat(e + ".", 8000) + "\xE2\x92\x88"},
      {"ill-formed UTF-8 far away", repeat(e + ".", 8000) + "\xC3"},
      {"empty labels and a trailing dot", repeat(e + "..", 8000) + "."},
      {"a leading dot", "." + repeat(e + ".", 8000)},
      {"one long label", repeat(e, 8000)},
      {"a long run of combining marks", "b" + repeat("\xCC\x81\xCC\x96", 8000)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(describe(idna::to_ascii(row.name)), describe(idna::to_ascii_whole(row.name)));
  }
}

// Around the run length from which a name fails without ICU sorting the marks.
TEST(IdnaPieces, RunsOfCombiningMarksFailExactlyWhereIcuFails) {
  for (std::size_t marks : std::vector<std::size_t>{998, 999, 1000, 1001, idna::kRefusedMarkRun - 1, idna::kRefusedMarkRun, 3000}) {
    SCOPED_TRACE(marks);
    std::string label = "b";
    for (std::size_t i = 0; i < marks; ++i) label += i % 2 ? "\xCC\x96" : "\xCC\x81";  // ccc 230, 220
    std::string name = repeat("a.", 300) + label;
    expect_as_whole(name, 256);
  }
}

TEST(IdnaPieces, AMegabyteOfNonAsciiLabelsConverts) {
  auto r = idna::to_ascii(repeat("\xC3\xA9.", 1 << 20));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, repeat("xn--9ca.", ((1u << 20) + 2) / 3 * 8));
  // A megabyte of marks in one label fails, as ICU refuses so long a label.
  EXPECT_FALSE(idna::to_ascii("b" + repeat("\xCC\x81\xCC\x96", 1 << 20)));
}

// The scan of long names relies on two facts of the Unicode data ICU carries: composition
// takes at most three marks into a character, and never makes a right-to-left character
// of characters that are not.
TEST(IdnaPieces, TheUnicodeFactsTheScanReliesOnHold) {
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
  ASSERT_TRUE(U_SUCCESS(status));
  auto rtl = [](UChar32 c) {
    UCharDirection d = u_charDirection(c);
    return d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC || d == U_ARABIC_NUMBER;
  };
  int32_t longest = 0;
  std::vector<UChar32> gains_rtl;
  for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
    UChar units[32];
    status = U_ZERO_ERROR;
    int32_t n = unorm2_getDecomposition(nfd, c, units, 32, &status);
    if (n < 0) continue;
    ASSERT_TRUE(U_SUCCESS(status)) << std::hex << c;
    bool any_rtl = false;
    int32_t count = 0;
    for (int32_t i = 0; i < n; ++count) {
      UChar32 x;
      U16_NEXT(units, i, n, x);
      any_rtl = any_rtl || rtl(x);
    }
    longest = std::max(longest, count);
    if (rtl(c) && !any_rtl) gains_rtl.push_back(c);
  }
  EXPECT_LE(longest, 4);
  EXPECT_TRUE(gains_rtl.empty()) << gains_rtl.size();
}

}  // namespace
