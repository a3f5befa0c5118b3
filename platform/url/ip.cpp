// IPv4 and IPv6 hosts.
#include "platform/url/ip.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tivar::url {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  return (c | 0x20) - 'a' + 10;
}

// The IPv4 number parser. Values past 2^32 are kept at 2^32 + 1: any of them fails
// the same range checks, and nothing overflows.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  constexpr std::uint64_t kCap = (std::uint64_t{1} << 32) + 1;
  // "If input is the empty string, then return failure."
  if (input.empty()) return std::nullopt;
  int radix = 10;
  // "If input contains at least two code points and the first two are "0X" or "0x"..."
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    // "Otherwise, if input contains at least two code points and the first is 0..."
    input.remove_prefix(1);
    radix = 8;
  }
  // "If input is the empty string, then return (0, true)."
  if (input.empty()) return 0;
  std::uint64_t value = 0;
  for (char c : input) {
    int digit;
    if (radix == 16 && is_hex(c)) {
      digit = hex_value(c);
    } else if (radix == 10 && is_digit(c)) {
      digit = c - '0';
    } else if (radix == 8 && c >= '0' && c <= '7') {
      digit = c - '0';
    } else {
      return std::nullopt;
    }
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
    if (value > kCap) value = kCap;
  }
  return value;
}

std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t dot = s.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, dot - start));
    start = dot + 1;
  }
}

}  // namespace

bool ends_in_a_number(std::string_view domain) {
  // "Let parts be the result of strictly splitting input on U+002E (.). If the last item
  // in parts is the empty string: if parts's size is 1, return false; remove the last
  // item from parts." Only the last part matters, so no list is made.
  if (domain.empty()) return false;
  if (domain.back() == '.') domain.remove_suffix(1);
  std::size_t dot = domain.rfind('.');
  std::string_view last = dot == std::string_view::npos ? domain : domain.substr(dot + 1);
  // "If last is non-empty and contains only ASCII digits, then return true."
  if (!last.empty()) {
    bool digits = true;
    for (char c : last) digits = digits && is_digit(c);
    if (digits) return true;
  }
  // "If parsing last as an IPv4 number does not return failure, then return true."
  return parse_ipv4_number(last).has_value();
}

Result<std::uint32_t> parse_ipv4(std::string_view input) {
  auto parts = split_dots(input);
  // "If the last item in parts is the empty string: ... if parts's size is greater
  // than 1, then remove the last item from parts."
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  // "If parts's size is greater than 4, then return failure."
  if (parts.size() > 4) return err("invalid IPv4 address");
  std::uint64_t numbers[4] = {};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    auto n = parse_ipv4_number(parts[i]);
    if (!n) return err("invalid IPv4 address");
    numbers[i] = *n;
  }
  std::size_t last = parts.size() - 1;
  // "If any but the last item in numbers is greater than 255, then return failure."
  for (std::size_t i = 0; i < last; ++i)
    if (numbers[i] > 255) return err("invalid IPv4 address");
  // "If the last item in numbers is greater than or equal to 256^(5 - numbers's size)..."
  if (numbers[last] >= (std::uint64_t{1} << (8 * (5 - parts.size())))) return err("invalid IPv4 address");
  std::uint64_t ipv4 = numbers[last];
  for (std::size_t i = 0; i < last; ++i) ipv4 += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(ipv4);
}

std::string serialize_ipv4(std::uint32_t address) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xff);
    if (shift) out += '.';
  }
  return out;
}

Result<Ipv6> parse_ipv6(std::string_view input) {
  Ipv6 address{};
  int piece_index = 0;
  int compress = -1;
  std::size_t p = 0;
  const std::size_t n = input.size();
  const auto fail = [] { return err("invalid IPv6 address"); };

  // "If c is U+003A (:), then: if remaining does not start with U+003A (:), failure."
  if (n > 0 && input[0] == ':') {
    if (n < 2 || input[1] != ':') return fail();
    p += 2;
    ++piece_index;
    compress = piece_index;
  }
  // "While c is not the EOF code point:"
  while (p < n) {
    // "If pieceIndex is 8, then return failure."
    if (piece_index == 8) return fail();
    // "If c is U+003A (:), then: if compress is non-null, return failure."
    if (input[p] == ':') {
      if (compress != -1) return fail();
      ++p;
      ++piece_index;
      compress = piece_index;
      continue;
    }
    // "Let value and length be 0."
    unsigned value = 0;
    int length = 0;
    while (length < 4 && p < n && is_hex(input[p])) {
      value = value * 16 + static_cast<unsigned>(hex_value(input[p]));
      ++p;
      ++length;
    }
    // "If c is U+002E (.), then:" an IPv4 address closes the address.
    if (p < n && input[p] == '.') {
      if (length == 0) return fail();
      p -= static_cast<std::size_t>(length);
      if (piece_index > 6) return fail();
      int numbers_seen = 0;
      while (p < n) {
        int ipv4_piece = -1;
        // "If numbersSeen is greater than 0: if c is '.' and numbersSeen < 4, increase
        // pointer by 1; otherwise return failure."
        if (numbers_seen > 0) {
          if (input[p] == '.' && numbers_seen < 4)
            ++p;
          else
            return fail();
        }
        // "If c is not an ASCII digit, return failure."
        if (p >= n || !is_digit(input[p])) return fail();
        while (p < n && is_digit(input[p])) {
          int number = input[p] - '0';
          if (ipv4_piece == -1)
            ipv4_piece = number;
          else if (ipv4_piece == 0)
            return fail();  // "Otherwise, if ipv4Piece is 0, return failure."
          else
            ipv4_piece = ipv4_piece * 10 + number;
          if (ipv4_piece > 255) return fail();
          ++p;
        }
        address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      // "If numbersSeen is not 4, then return failure."
      if (numbers_seen != 4) return fail();
      break;
    }
    // "Otherwise, if c is U+003A (:): increase pointer by 1; if c is EOF, failure."
    if (p < n && input[p] == ':') {
      ++p;
      if (p >= n) return fail();
    } else if (p < n) {
      // "Otherwise, if c is not the EOF code point, return failure."
      return fail();
    }
    address[piece_index] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }
  // "If compress is non-null, then:" move the pieces after it to the end.
  if (compress != -1) {
    int swaps = piece_index - compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    // "Otherwise, if compress is null and pieceIndex is not 8, return failure."
    return fail();
  }
  return address;
}

std::string serialize_ipv6(const Ipv6& address) {
  // "Let compress be ... the first longest sequence of 0 pieces longer than 1."
  int compress = -1;
  int best = 1;
  for (int i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > best) {
      best = j - i;
      compress = i;
    }
    i = j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  bool ignore0 = false;
  for (int i = 0; i < 8; ++i) {
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    if (compress == i) {
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    // Lower-case hexadecimal without leading zeros.
    unsigned v = address[i];
    char buf[4];
    int len = 0;
    do {
      buf[len++] = kHex[v & 0xf];
      v >>= 4;
    } while (v);
    while (len) out += buf[--len];
    if (i != 7) out += ':';
  }
  return out;
}

}  // namespace tivar::url
