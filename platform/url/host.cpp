// The host parser: IPv6 in brackets, opaque hosts of non-special schemes, and domains
// through IDNA (ICU's UTS #46), which may turn out to be IPv4 addresses.
#include "platform/url/host.hpp"

#include <array>

#include "platform/ascii.hpp"
#include "platform/url/idna.hpp"
#include "platform/url/percent.hpp"

namespace tivar::url {
namespace {

// Bit 1: forbidden host code point; bit 2: forbidden domain code point; bit 4: not ASCII.
constexpr std::array<std::uint8_t, 256> make_forbidden() {
  std::array<std::uint8_t, 256> t{};
  for (unsigned char c : std::string_view("\0\t\n\r #/:<>?@[\\]^|", 17)) t[c] = 3;
  for (int c = 0; c <= 0x1f; ++c) t[c] |= 2;
  t['%'] |= 2;
  t[0x7f] |= 2;
  for (int c = 0x80; c <= 0xff; ++c) t[c] = 4;
  return t;
}
constexpr std::array<std::uint8_t, 256> kForbidden = make_forbidden();

bool is_forbidden_host_code_point(unsigned char c) { return kForbidden[c] & 1; }
bool is_forbidden_domain_code_point(unsigned char c) { return kForbidden[c] & 2; }

Result<std::string> parse_opaque_host(std::string_view input) {
  // "If input contains a forbidden host code point, return failure."
  for (char c : input)
    if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) return err("forbidden host code point");
  // "Return the result of running UTF-8 percent-encode on input using the C0 control
  // percent-encode set."
  return percent_encode(input, EncodeSet::c0_control);
}

}  // namespace

Result<std::string> domain_to_ascii(std::string_view domain) {
  std::string result(domain);
  // "If beStrict is false and domain is an ASCII string, this step is equivalent to
  // ASCII lowercasing domain": an ASCII "xn--" label is kept even when it is no valid
  // Punycode, as browsers do.
  std::uint8_t seen = 0;
  for (char& c : result) {
    seen |= kForbidden[static_cast<unsigned char>(c)];
    c = platform::ascii_lower(c);
  }
  if (!(seen & 4)) {
    // "If result contains a forbidden domain code point, ... return failure."
    if (seen & 2) return err("forbidden domain code point");
  } else {
    auto converted = idna::to_ascii(domain);
    if (!converted) return converted;
    result = std::move(*converted);
    for (char c : result)
      if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) return err("forbidden domain code point");
  }
  // "If result is the empty string, domain-to-ASCII validation error, return failure."
  if (result.empty()) return err("empty host");
  return result;
}

Result<std::string> parse_host(std::string_view input, bool is_opaque) {
  // "If input starts with U+005B ([), then: if input does not end with U+005D (]),
  // IPv6-unclosed validation error, return failure."
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return err("unclosed IPv6 address");
    auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return err(address.error());
    return "[" + serialize_ipv6(*address) + "]";
  }
  // "If isOpaque is true, then return the result of opaque-host parsing input."
  if (is_opaque) return parse_opaque_host(input);
  // "Let domain be the result of running UTF-8 decode without BOM on the
  // percent-decoding of input." ICU reads ill-formed UTF-8 as U+FFFD, as the decoder
  // would, and refuses it.
  std::string decoded;
  std::string_view domain = input;
  if (input.find('%') != std::string_view::npos) domain = decoded = percent_decode(input);
  auto ascii = domain_to_ascii(domain);
  if (!ascii) return ascii;
  // "If asciiDomain ends in a number, then return the result of IPv4 parsing asciiDomain."
  if (ends_in_a_number(*ascii)) {
    auto ipv4 = parse_ipv4(*ascii);
    if (!ipv4) return err(ipv4.error());
    return serialize_ipv4(*ipv4);
  }
  return ascii;
}

}  // namespace tivar::url
