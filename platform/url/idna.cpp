// UTS #46 ToASCII for the host parser. Short names go to ICU whole. Long ones are cut at
// label separators into pieces that ICU converts one by one: every check of UTS #46 but
// the bidi rule belongs to one label, and the bidi rule ("a label that breaks it is an
// error when any label of the name is right-to-left") is decided from two probes per
// piece.
#include "platform/url/idna.hpp"

#include <unicode/uchar.h>
#include <unicode/uidna.h>
#include <unicode/unorm2.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/ascii.hpp"

namespace tivar::url::idna {
namespace {

// One UTS #46 instance for the process; ICU allows concurrent use of it.
const UIDNA* uts46() {
  static const UIDNA* idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    const UIDNA* made = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                                            UIDNA_NONTRANSITIONAL_TO_ASCII |
                                            UIDNA_NONTRANSITIONAL_TO_UNICODE,
                                        &status);
    return U_SUCCESS(status) ? made : nullptr;
  }();
  return idna;
}

// The mapping step of UTS #46 (mapping plus NFC), as ICU applies it before the checks.
const UNormalizer2* uts46_mapping() {
  static const UNormalizer2* mapping = [] {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* made = unorm2_getInstance(nullptr, "uts46", UNORM2_COMPOSE, &status);
    return U_SUCCESS(status) ? made : nullptr;
  }();
  return mapping;
}

// CheckHyphens and VerifyDnsLength are off for URLs, so these errors do not count.
constexpr std::uint32_t kIgnoredErrors =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

struct Outcome {
  bool refused = true;  // ICU failed the call itself
  std::uint32_t errors = 0;
  bool clean() const { return !refused && (errors & ~kIgnoredErrors) == 0; }
};

// One ICU call; the output is appended to out.
Outcome run_icu(bool to_ascii, std::string_view in, std::string& out) {
  const UIDNA* idna = uts46();
  if (!idna || in.size() > INT32_MAX / 4) return {};
  const std::size_t base = out.size();
  // Enough for nearly every name at once: a label of one two-byte letter becomes seven bytes.
  std::size_t capacity = 4 * in.size() + 64;
  for (int attempt = 0; attempt < 2; ++attempt) {
    out.resize(base + capacity);
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    auto convert = to_ascii ? uidna_nameToASCII_UTF8 : uidna_nameToUnicodeUTF8;
    int32_t length = convert(idna, in.data(), static_cast<int32_t>(in.size()), out.data() + base,
                             static_cast<int32_t>(capacity), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      capacity = static_cast<std::size_t>(length);
      continue;
    }
    if (U_FAILURE(status)) break;
    out.resize(base + static_cast<std::size_t>(length));
    return {false, info.errors};
  }
  out.resize(base);
  return {};
}

// Whether ICU refuses a label of 1,001 UTF-16 units, which makes long mark runs hopeless.
bool icu_refuses_long_labels() {
  static const bool refuses = [] {
    std::string label;
    for (int i = 0; i < 1001; ++i) label += "\xC3\xA9";
    std::string out;
    return run_icu(true, label, out).refused;
  }();
  return refuses;
}

// What the scan needs of one code point's mapping.
struct Mapped {
  UChar32 cp = -1;  // cache key
  std::uint32_t length = 0;  // code points; 0 for a code point the mapping drops
  std::uint32_t lead_marks = 0;  // combining marks at its start
  std::uint32_t trail_marks = 0;  // and at its end
  bool separator = false;  // maps to exactly "."
  bool inner_dot = false;  // maps to something else with a "." in it
  bool rtl = false;  // has a character of bidi class R, AL or AN
  std::array<UChar32, 4> head{};  // the first code points, for spotting "xn--"
};

Mapped map_code_point(UChar32 c) {
  Mapped m;
  m.cp = c;
  const UNormalizer2* mapping = uts46_mapping();
  std::array<UChar, 64> buffer;
  std::vector<UChar> big;
  const UChar* units = buffer.data();
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = unorm2_getDecomposition(mapping, c, buffer.data(), buffer.size(), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    big.resize(static_cast<std::size_t>(n));
    status = U_ZERO_ERROR;
    n = unorm2_getDecomposition(mapping, c, big.data(), n, &status);
    units = big.data();
  }
  if (n < 0 || U_FAILURE(status)) {  // maps to itself
    n = 0;
    U16_APPEND_UNSAFE(buffer.data(), n, c);
    units = buffer.data();
  }
  bool in_lead = true;
  for (int32_t i = 0; i < n;) {
    UChar32 x;
    U16_NEXT(units, i, n, x);
    if (m.length < m.head.size()) m.head[m.length] = x;
    ++m.length;
    bool mark = unorm2_getCombiningClass(mapping, x) != 0;
    if (!mark) in_lead = false;
    if (mark && in_lead) ++m.lead_marks;
    m.trail_marks = mark ? m.trail_marks + 1 : 0;
    if (x == '.') m.inner_dot = true;
    UCharDirection dir = u_charDirection(x);
    if (dir == U_RIGHT_TO_LEFT || dir == U_RIGHT_TO_LEFT_ARABIC || dir == U_ARABIC_NUMBER) m.rtl = true;
  }
  if (m.inner_dot && m.length == 1) {
    m.separator = true;
    m.inner_dot = false;
  }
  return m;
}

// One pass over the name: where the pieces are, the longest run of combining marks after
// mapping, and whether any label can be right-to-left (a character of class R, AL or AN
// after mapping, or an "xn--" label, whose decoded form is unknown here).
struct Scan {
  std::vector<std::pair<std::size_t, std::size_t>> pieces;  // [begin, end) byte offsets
  std::size_t longest_mark_run = 0;
  bool may_be_bidi = false;

  std::size_t run = 0;
  std::size_t label_pos = 0;
  bool ace_prefix = true;

  void start_label() {
    run = 0;
    label_pos = 0;
    ace_prefix = true;
  }
  void label_head(UChar32 x) {
    if (label_pos >= 4) return;
    ace_prefix = ace_prefix && x == static_cast<UChar32>("xn--"[label_pos]);
    if (++label_pos == 4 && ace_prefix) may_be_bidi = true;
  }
  void marks(const Mapped& m) {
    if (m.length == 0) return;
    if (m.lead_marks == m.length) {
      run += m.length;
      longest_mark_run = std::max(longest_mark_run, run);
    } else {
      longest_mark_run = std::max(longest_mark_run, run + m.lead_marks);
      run = m.trail_marks;
    }
  }
};

Scan scan(std::string_view domain, std::size_t piece_bytes) {
  Scan s;
  std::array<Mapped, 256> cache;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(domain.data());
  const auto n = static_cast<int32_t>(domain.size());
  std::size_t piece_begin = 0;
  for (int32_t i = 0; i < n;) {
    const auto at = static_cast<std::size_t>(i);
    UChar32 c;
    U8_NEXT(bytes, i, n, c);
    bool separator = false;
    if (c >= 0 && c < 0x80) {
      separator = c == '.';
      if (!separator) {
        s.run = 0;
        s.label_head(platform::ascii_lower(static_cast<char>(c)));
      }
    } else {
      if (c < 0) c = 0xFFFD;  // as ICU reads ill-formed UTF-8
      Mapped& slot = cache[static_cast<std::uint32_t>(c) % cache.size()];
      if (slot.cp != c) slot = map_code_point(c);
      separator = slot.separator;
      if (!separator) {
        s.may_be_bidi = s.may_be_bidi || slot.rtl || slot.inner_dot;
        for (std::uint32_t k = 0; k < std::min<std::uint32_t>(slot.length, 4); ++k) s.label_head(slot.head[k]);
        s.marks(slot);
        if (slot.inner_dot) s.start_label();
      }
    }
    if (separator) {
      s.start_label();
      if (at - piece_begin >= piece_bytes) {
        s.pieces.emplace_back(piece_begin, at);
        piece_begin = static_cast<std::size_t>(i);
      }
    }
  }
  s.pieces.emplace_back(piece_begin, domain.size());
  return s;
}

// Whether ICU reports the bidi rule broken for piece + "." + label; false when it fails
// otherwise too.
std::optional<bool> breaks_bidi(std::string_view piece, std::string_view label, std::string& scratch) {
  scratch.assign(piece);
  scratch += '.';
  scratch += label;
  std::string out;
  Outcome o = run_icu(false, scratch, out);
  if (o.refused) return std::nullopt;
  return (o.errors & UIDNA_ERROR_BIDI) != 0;
}

}  // namespace

Result<std::string> to_ascii_whole(std::string_view domain) {
  if (!uts46()) return err("IDNA is unavailable");
  std::string out;
  if (!run_icu(true, domain, out).clean()) return err("invalid domain");
  return out;
}

Result<std::string> to_ascii_in_pieces(std::string_view domain, std::size_t piece_bytes) {
  if (!uts46() || !uts46_mapping()) return err("IDNA is unavailable");
  if (domain.size() > INT32_MAX / 4) return err("invalid domain");
  Scan s = scan(domain, piece_bytes);
  if (s.longest_mark_run >= kRefusedMarkRun && icu_refuses_long_labels()) return err("invalid domain");
  if (s.pieces.size() == 1) return to_ascii_whole(domain);

  // A piece's own bidi error is one of the name's too.
  std::string out;
  out.reserve(4 * domain.size());
  for (std::size_t i = 0; i < s.pieces.size(); ++i) {
    if (i > 0) out += '.';
    auto [begin, end] = s.pieces[i];
    if (!run_icu(true, domain.substr(begin, end - begin), out).clean()) return err("invalid domain");
  }
  if (!s.may_be_bidi) return out;

  // The name breaks the rule when one piece has a right-to-left label and one (maybe
  // another) has a label that breaks the rule. A piece breaks it beside "\u05D0" (a
  // right-to-left label that keeps the rule) only if one of its labels does; it breaks
  // it beside "0" (a left-to-right label that breaks the rule) only if one of its labels
  // is right-to-left.
  bool some_label_breaks = false;
  bool some_label_rtl = false;
  std::string scratch;
  for (auto [begin, end] : s.pieces) {
    std::string_view piece = domain.substr(begin, end - begin);
    for (auto [seen, beside] : {std::pair{&some_label_breaks, std::string_view("\xD7\x90")},
                                std::pair{&some_label_rtl, std::string_view("0")}}) {
      if (*seen) continue;
      auto broken = breaks_bidi(piece, beside, scratch);
      if (!broken) return to_ascii_whole(domain);  // not expected; the slow way is exact
      *seen = *broken;
    }
    if (some_label_breaks && some_label_rtl) return err("invalid domain");
  }
  return out;
}

Result<std::string> to_ascii(std::string_view domain) {
  constexpr std::size_t kPieceBytes = 256;
  if (domain.size() <= kPieceBytes) return to_ascii_whole(domain);
  return to_ascii_in_pieces(domain, kPieceBytes);
}

}  // namespace tivar::url::idna
