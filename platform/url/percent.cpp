/*
 * Turns text into percent-escaped form and back. Encoding rests on a table built at compile time:
 * member decides which bytes a set escapes, make_table packs the answers into bits, and
 * encode_append tests the bit of its set for each input byte. The public encoder picks the
 * matching loop at run time, while decoding uses no set and undoes any valid escape.
 */
#include "platform/url/percent.hpp"

#include <array>
#include <cstdint>

namespace tivar::url {
namespace {

constexpr bool one_of(unsigned char b, std::string_view chars) {
  return chars.find(static_cast<char>(b)) != std::string_view::npos;
}

// Each set is the one it builds on plus a few ASCII characters.
constexpr bool member(unsigned char b, EncodeSet set) {
  // Controls, DEL and bytes from 0x80 up are escaped in every set, so the cases below list only
  // printable ASCII.
  if (b < 0x20 || b > 0x7e) return true;
  switch (set) {
    case EncodeSet::c0_control:
      return false;
    case EncodeSet::fragment:
      return one_of(b, " \"<>`");
    case EncodeSet::query:
      return one_of(b, " \"#<>");
    case EncodeSet::special_query:
      return one_of(b, "'") || member(b, EncodeSet::query);
    case EncodeSet::path:
      return one_of(b, "?^`{}") || member(b, EncodeSet::query);
    case EncodeSet::userinfo:
      return one_of(b, "/:;=@[\\]|") || member(b, EncodeSet::path);
    case EncodeSet::component:
      // '%' first joins here, so the smaller sets leave an existing "%41" as it is, while
      // component turns it into "%2541".
      return one_of(b, "$%&+,") || member(b, EncodeSet::userinfo);
    case EncodeSet::form_urlencoded:
      return one_of(b, "!'()~") || member(b, EncodeSet::component);
  }
  return true;
}

// One bit per set for every byte, so the hot loops do a single lookup.
constexpr std::array<std::uint8_t, 256> make_table() {
  // Bit s belongs to the set with enum value s. Eight sets fill the byte, so a ninth needs a wider
  // type. '#' is in query and the five sets built on it, giving 0xFC; an apostrophe is in
  // special_query and form_urlencoded alone, giving 0x88.
  std::array<std::uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b)
    for (int s = 0; s <= static_cast<int>(EncodeSet::form_urlencoded); ++s)
      if (member(static_cast<unsigned char>(b), static_cast<EncodeSet>(s))) t[b] |= 1u << s;
  return t;
}

constexpr std::array<std::uint8_t, 256> kTable = make_table();

constexpr char kHex[] = "0123456789ABCDEF";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One copy of the loop per set, so that the set's bit is a constant in it.
template <EncodeSet kSet>
void encode_append(std::string& out, std::string_view input) {
  constexpr auto kBit = static_cast<std::uint8_t>(1u << static_cast<int>(kSet));
  const char* p = input.data();
  const char* const end = p + input.size();
  while (p < end) {
    // Each pass copies a run of plain bytes, then escapes the run after it: with the query set, "a
    // b" appends "a" and "%20", then "b" on the second pass.
    const char* start = p;
    // Four bytes per step while none of them needs escaping, then one at a time.
    auto t = [](const char* q) { return kTable[static_cast<unsigned char>(*q)]; };
    while (end - p >= 4 && !((t(p) | t(p + 1) | t(p + 2) | t(p + 3)) & kBit)) p += 4;
    while (p < end && !(t(p) & kBit)) ++p;
    out.append(start, static_cast<std::size_t>(p - start));
    for (; p < end && (kTable[static_cast<unsigned char>(*p)] & kBit); ++p) {
      auto b = static_cast<unsigned char>(*p);
      const char escaped[3] = {'%', kHex[b >> 4], kHex[b & 0xf]};
      out.append(escaped, 3);
    }
  }
}

}  // namespace

// input must not view out's own buffer, since an append may reallocate it while the loop still
// reads.
void percent_encode_append(std::string& out, std::string_view input, EncodeSet set) {
  switch (set) {
    case EncodeSet::c0_control: return encode_append<EncodeSet::c0_control>(out, input);
    case EncodeSet::fragment: return encode_append<EncodeSet::fragment>(out, input);
    case EncodeSet::query: return encode_append<EncodeSet::query>(out, input);
    case EncodeSet::special_query: return encode_append<EncodeSet::special_query>(out, input);
    case EncodeSet::path: return encode_append<EncodeSet::path>(out, input);
    case EncodeSet::userinfo: return encode_append<EncodeSet::userinfo>(out, input);
    case EncodeSet::component: return encode_append<EncodeSet::component>(out, input);
    case EncodeSet::form_urlencoded: return encode_append<EncodeSet::form_urlencoded>(out, input);
  }
}

std::string percent_encode(std::string_view input, EncodeSet set) {
  std::string out;
  out.reserve(input.size());
  percent_encode_append(out, input, set);
  return out;
}

std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    // Two characters must follow the '%', so a trailing "%4" is kept. When they are not both hex
    // digits, only the '%' is copied and the scan moves on by one, so "%%41" gives "%A".
    if (input[i] == '%' && i + 2 < input.size()) {
      int hi = hex_value(input[i + 1]);
      int lo = hex_value(input[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += input[i];
  }
  return out;
}

}  // namespace tivar::url
