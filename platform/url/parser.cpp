// The basic URL parser, without state override: one state per state of the URL
// Standard, over the input's UTF-8 bytes. Every code point that matters to the
// machine is ASCII, and the rest is only copied or percent-encoded byte by byte,
// which gives the same result as working on code points.
#include "platform/url/parser.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/ascii.hpp"
#include "platform/unicode_text.hpp"
#include "platform/url/host.hpp"
#include "platform/url/percent.hpp"
#include "platform/url/url.hpp"

namespace tivar::url {
namespace {

enum class State {
  scheme_start,
  scheme,
  no_scheme,
  special_relative_or_authority,
  path_or_authority,
  relative,
  relative_slash,
  special_authority_slashes,
  special_authority_ignore_slashes,
  authority,
  host,
  port,
  file,
  file_slash,
  file_host,
  path_start,
  path,
  opaque_path,
  query,
  fragment,
};

constexpr int kEof = -1;

constexpr bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_digit(int c) { return c >= '0' && c <= '9'; }

bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}
bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && s[1] == ':';
}
// "A string starts with a Windows drive letter if its length is greater than or equal
// to 2, its first two code points are a Windows drive letter, and its length is 2 or
// its third code point is U+002F (/), U+005C (\), U+003F (?), or U+0023 (#)."
bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  return s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#';
}

using platform::ascii_equals_lowercase;
using platform::ascii_lower;

bool is_single_dot(std::string_view s) { return s == "." || ascii_equals_lowercase(s, "%2e"); }
bool is_double_dot(std::string_view s) {
  return s == ".." || ascii_equals_lowercase(s, ".%2e") || ascii_equals_lowercase(s, "%2e.") ||
         ascii_equals_lowercase(s, "%2e%2e");
}

// "To shorten a url's path": keep a lone normalized drive letter of a file URL.
void shorten_path(Url& url) {
  if (url.path.size() == 1 && is_normalized_windows_drive_letter(url.path[0]) && url.scheme == "file")
    return;
  if (!url.path.empty()) url.path.pop_back();
}

// True when every byte is ASCII and above U+000D, eight bytes at a time: then the
// input holds no tab, no newline and no UTF-8 to check.
bool is_ascii_above_cr(std::string_view s) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t x;
    std::memcpy(&x, s.data() + i, 8);
    // A byte at or above 0x80, or below 0x0e, sets its high bit in this expression.
    if ((x | ((x - kOnes * 0x0e) & ~x)) & kHighs) return false;
  }
  for (; i < s.size(); ++i) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b >= 0x80 || b < 0x0e) return false;
  }
  return true;
}

// Leading and trailing C0 controls and spaces go; tabs and newlines go everywhere. The
// result is a view of the input when nothing else has to change, else of storage.
std::string_view clean_input(std::string_view input, std::string& storage) {
  std::size_t begin = 0, end = input.size();
  while (begin < end && static_cast<unsigned char>(input[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(input[end - 1]) <= 0x20) --end;
  input = input.substr(begin, end - begin);
  if (is_ascii_above_cr(input)) return input;  // the common case: nothing to change
  bool has_tab_or_newline = false, has_non_ascii = false;
  for (char c : input) {
    has_tab_or_newline |= c == '\t' || c == '\n' || c == '\r';
    has_non_ascii |= static_cast<unsigned char>(c) >= 0x80;
  }
  if (has_tab_or_newline) {
    for (char c : input)
      if (c != '\t' && c != '\n' && c != '\r') storage += c;
    input = storage;
  }
  if (!has_non_ascii || platform::is_valid_utf8(input)) return input;
  storage = platform::to_valid_utf8(input);
  return storage;
}

// The bytes that end a run of plain bytes in a state; "\\" ends one only for special
// URLs, so each set comes in both forms.
enum Stops : std::uint16_t {
  kSchemeStops = 1 << 0,  // anything but a scheme code point
  kAuthorityStops = 1 << 1,
  kAuthorityStopsSpecial = 1 << 2,
  kHostStops = 1 << 3,
  kHostStopsSpecial = 1 << 4,
  kPathStops = 1 << 5,
  kPathStopsSpecial = 1 << 6,
  kFileHostStops = 1 << 7,
  kOpaquePathStops = 1 << 8,
};

constexpr std::array<std::uint16_t, 256> make_stops() {
  std::array<std::uint16_t, 256> t{};
  auto add = [&t](std::uint16_t bits, std::string_view chars) {
    for (char c : chars) t[static_cast<unsigned char>(c)] |= bits;
  };
  for (int b = 0; b < 256; ++b)
    if (!(is_alpha(b) || is_digit(b) || b == '+' || b == '-' || b == '.')) t[b] |= kSchemeStops;
  add(kAuthorityStops | kAuthorityStopsSpecial, "@/?#");
  add(kHostStops | kHostStopsSpecial, ":/?#[]");
  add(kPathStops | kPathStopsSpecial, "/?#");
  add(kAuthorityStopsSpecial | kHostStopsSpecial | kPathStopsSpecial, "\\");
  add(kFileHostStops, "/\\?#");
  add(kOpaquePathStops, "?# ");
  return t;
}
constexpr std::array<std::uint16_t, 256> kStops = make_stops();

// The first index at or after from whose byte is in stops, or the end. States that
// only copy or encode take a whole run at once this way.
std::ptrdiff_t run_end(std::string_view s, std::ptrdiff_t from, std::uint16_t stops) {
  auto i = static_cast<std::size_t>(from);
  auto t = [&s](std::size_t k) { return kStops[static_cast<unsigned char>(s[k])]; };
  while (i + 4 <= s.size() && !((t(i) | t(i + 1) | t(i + 2) | t(i + 3)) & stops)) i += 4;
  while (i < s.size() && !(t(i) & stops)) ++i;
  return static_cast<std::ptrdiff_t>(i);
}

// Runs the state machine into url; the value is the reason of a failure, empty when the
// input parsed.
std::string run_parser(std::string_view raw_input, const Url* base, Url& url) {
  std::string storage;
  const std::string_view input = clean_input(raw_input, storage);
  const auto n = static_cast<std::ptrdiff_t>(input.size());
  State state = State::scheme_start;
  std::string buffer;
  bool at_sign_seen = false, inside_brackets = false, password_token_seen = false;
  std::ptrdiff_t authority_start = -1;
  bool special = false;

  std::ptrdiff_t p = 0;
  auto remaining_starts_with = [&](char c) { return p + 1 < n && input[static_cast<std::size_t>(p + 1)] == c; };
  auto remaining_from_pointer = [&]() { return input.substr(static_cast<std::size_t>(p)); };
  auto run = [&](std::ptrdiff_t end) { return input.substr(static_cast<std::size_t>(p), static_cast<std::size_t>(end - p)); };

  for (;; ++p) {
    const int c = p < n ? static_cast<unsigned char>(input[static_cast<std::size_t>(p)]) : kEof;
    switch (state) {
      case State::scheme_start:
        // "If c is an ASCII alpha, append c, lowercased, to buffer, and set state to scheme state."
        if (is_alpha(c)) {
          buffer += ascii_lower(static_cast<char>(c));
          state = State::scheme;
        } else {
          // "Otherwise, if state override is not given, set state to no scheme state and
          // decrease pointer by 1."
          state = State::no_scheme;
          --p;
        }
        break;

      case State::scheme:
        // "If c is an ASCII alphanumeric, U+002B (+), U+002D (-), or U+002E (.), append c,
        // lowercased, to buffer."
        if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
          auto end = run_end(input, p, kSchemeStops);
          for (char b : run(end)) buffer += ascii_lower(b);
          p = end - 1;
        } else if (c == ':') {
          // "Otherwise, if c is U+003A (:), then: set url's scheme to buffer."
          url.scheme = std::move(buffer);
          buffer.clear();
          special = is_special(url.scheme);
          if (url.scheme == "file") {
            // "If url's scheme is "file": set state to file state."
            state = State::file;
          } else if (special && base && base->scheme == url.scheme) {
            // "Otherwise, if url is special, base is non-null, and base's scheme is url's scheme."
            state = State::special_relative_or_authority;
          } else if (special) {
            state = State::special_authority_slashes;
          } else if (remaining_starts_with('/')) {
            // "Otherwise, if remaining starts with an U+002F (/), set state to path or
            // authority state and increase pointer by 1."
            state = State::path_or_authority;
            ++p;
          } else {
            // "Otherwise, set url's path to the empty string and set state to opaque path state."
            url.opaque_path.emplace();
            state = State::opaque_path;
          }
        } else {
          // "Otherwise, if state override is not given, set buffer to the empty string,
          // state to no scheme state, and start over (from the first code point in input)."
          buffer.clear();
          state = State::no_scheme;
          p = -1;
        }
        break;

      case State::no_scheme:
        // "If base is null, or base has an opaque path and c is not U+0023 (#),
        // missing-scheme-non-relative-URL validation error, return failure."
        if (!base || (has_opaque_path(*base) && c != '#')) return "missing scheme";
        if (has_opaque_path(*base) && c == '#') {
          // "Otherwise, if base has an opaque path and c is U+0023 (#), set url's scheme
          // to base's scheme, url's path to base's path, url's query to base's query,
          // url's fragment to the empty string, and set state to fragment state."
          url.scheme = base->scheme;
          special = is_special(url.scheme);
          url.opaque_path = base->opaque_path;
          url.query = base->query;
          url.fragment.emplace();
          state = State::fragment;
        } else if (base->scheme != "file") {
          // "Otherwise, if base's scheme is not "file", set state to relative state and
          // decrease pointer by 1."
          state = State::relative;
          --p;
        } else {
          state = State::file;
          --p;
        }
        break;

      case State::special_relative_or_authority:
        // "If c is U+002F (/) and remaining starts with U+002F (/), then set state to
        // special authority ignore slashes state and increase pointer by 1."
        if (c == '/' && remaining_starts_with('/')) {
          state = State::special_authority_ignore_slashes;
          ++p;
        } else {
          state = State::relative;
          --p;
        }
        break;

      case State::path_or_authority:
        // "If c is U+002F (/), then set state to authority state."
        if (c == '/') {
          state = State::authority;
        } else {
          state = State::path;
          --p;
        }
        break;

      case State::relative:
        // "Set url's scheme to base's scheme."
        url.scheme = base->scheme;
        special = is_special(url.scheme);
        if (c == '/' || (special && c == '\\')) {
          // "If c is U+002F (/), then set state to relative slash state." (also "\" when special)
          state = State::relative_slash;
        } else {
          // "Otherwise: set url's username to base's username, ... url's query to base's query."
          url.username = base->username;
          url.password = base->password;
          url.host = base->host;
          url.port = base->port;
          url.path = base->path;
          url.query = base->query;
          if (c == '?') {
            url.query.emplace();
            state = State::query;
          } else if (c == '#') {
            url.fragment.emplace();
            state = State::fragment;
          } else if (c != kEof) {
            // "Otherwise, if c is not the EOF code point: set url's query to null, shorten
            // url's path, set state to path state and decrease pointer by 1."
            url.query.reset();
            shorten_path(url);
            state = State::path;
            --p;
          }
        }
        break;

      case State::relative_slash:
        // "If url is special and c is U+002F (/) or U+005C (\), then set state to special
        // authority ignore slashes state."
        if (special && (c == '/' || c == '\\')) {
          state = State::special_authority_ignore_slashes;
        } else if (c == '/') {
          state = State::authority;
        } else {
          // "Otherwise, set url's username to base's username, url's password to base's
          // password, url's host to base's host, url's port to base's port, state to path
          // state, and then, decrease pointer by 1."
          url.username = base->username;
          url.password = base->password;
          url.host = base->host;
          url.port = base->port;
          state = State::path;
          --p;
        }
        break;

      case State::special_authority_slashes:
        // "If c is U+002F (/) and remaining starts with U+002F (/), then set state to
        // special authority ignore slashes state and increase pointer by 1."
        if (c == '/' && remaining_starts_with('/')) {
          state = State::special_authority_ignore_slashes;
          ++p;
        } else {
          state = State::special_authority_ignore_slashes;
          --p;
        }
        break;

      case State::special_authority_ignore_slashes:
        // "If c is neither U+002F (/) nor U+005C (\), then set state to authority state
        // and decrease pointer by 1."
        if (c != '/' && c != '\\') {
          state = State::authority;
          --p;
        }
        break;

      case State::authority:
        // The buffer of this state is kept as the start of the bytes it would hold.
        if (authority_start < 0) authority_start = p;
        if (c == '@') {
          auto credentials = input.substr(static_cast<std::size_t>(authority_start),
                                          static_cast<std::size_t>(p - authority_start));
          // "If atSignSeen is true, then prepend "%40" to buffer."
          if (at_sign_seen) (password_token_seen ? url.password : url.username) += "%40";
          at_sign_seen = true;
          // "For each codePoint in buffer:" the first ':' splits username from password.
          if (!password_token_seen) {
            auto colon = credentials.find(':');
            percent_encode_append(url.username, credentials.substr(0, colon), EncodeSet::userinfo);
            if (colon != std::string_view::npos) {
              password_token_seen = true;
              credentials.remove_prefix(colon + 1);
            } else {
              credentials = {};
            }
          }
          percent_encode_append(url.password, credentials, EncodeSet::userinfo);
          authority_start = p + 1;
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
          // "If atSignSeen is true and buffer is the empty string, host-missing validation
          // error, return failure."
          if (at_sign_seen && authority_start == p) return "missing host";
          // "Decrease pointer by buffer's code point length + 1, set buffer to the empty
          // string, and set state to host state."
          p = authority_start - 1;
          state = State::host;
        } else {
          p = run_end(input, p, special ? kAuthorityStopsSpecial : kAuthorityStops) - 1;
        }
        break;

      case State::host:
        // "Otherwise, if c is U+003A (:) and insideBrackets is false, then:"
        if (c == ':' && !inside_brackets) {
          if (buffer.empty()) return "missing host";
          auto host = parse_host(buffer, !special);
          if (!host) return host.error();
          url.host = std::move(*host);
          buffer.clear();
          state = State::port;
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
          // "Otherwise, if one of the following is true: c is the EOF code point, U+002F (/),
          // U+003F (?), or U+0023 (#); url is special and c is U+005C (\); then decrease
          // pointer by 1, and then:"
          --p;
          // "If url is special and buffer is the empty string, host-missing validation
          // error, return failure."
          if (special && buffer.empty()) return "missing host";
          auto host = parse_host(buffer, !special);
          if (!host) return host.error();
          url.host = std::move(*host);
          buffer.clear();
          state = State::path_start;
        } else {
          // "If c is U+005B ([), then set insideBrackets to true. If c is U+005D (]), then
          // set insideBrackets to false. Append c to buffer."
          if (c == '[') inside_brackets = true;
          if (c == ']') inside_brackets = false;
          auto end = run_end(input, p + 1, special ? kHostStopsSpecial : kHostStops);
          buffer += input.substr(static_cast<std::size_t>(p), static_cast<std::size_t>(end - p));
          p = end - 1;
        }
        break;

      case State::port:
        // "If c is an ASCII digit, append c to buffer."
        if (is_digit(c)) {
          buffer += static_cast<char>(c);
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
          // "If buffer is not the empty string:" parse it as a decimal number.
          if (!buffer.empty()) {
            unsigned long value = 0;
            for (char d : buffer) {
              value = value * 10 + static_cast<unsigned long>(d - '0');
              // "If port is not a 16-bit unsigned integer, port-out-of-range validation
              // error, return failure."
              if (value > 65535) return "port out of range";
            }
            // "Set url's port to null, if port is url's scheme's default port; otherwise to port."
            auto port = static_cast<std::uint16_t>(value);
            if (default_port(url.scheme) == port)
              url.port.reset();
            else
              url.port = port;
            buffer.clear();
          }
          state = State::path_start;
          --p;
        } else {
          // "Otherwise, port-invalid validation error, return failure."
          return "invalid port";
        }
        break;

      case State::file:
        // "Set url's scheme to "file". Set url's host to the empty string."
        url.scheme = "file";
        special = true;
        url.host.emplace();
        if (c == '/' || c == '\\') {
          state = State::file_slash;
        } else if (base && base->scheme == "file") {
          // "Otherwise, if base is non-null and base's scheme is "file": set url's host to
          // base's host, url's path to a clone of base's path, and url's query to base's query."
          url.host = base->host;
          url.path = base->path;
          url.query = base->query;
          if (c == '?') {
            url.query.emplace();
            state = State::query;
          } else if (c == '#') {
            url.fragment.emplace();
            state = State::fragment;
          } else if (c != kEof) {
            url.query.reset();
            // "If the code point substring from pointer to the end of input does not start
            // with a Windows drive letter, then shorten url's path. Otherwise: set url's
            // path to « »."
            if (!starts_with_windows_drive_letter(remaining_from_pointer()))
              shorten_path(url);
            else
              url.path.clear();
            state = State::path;
            --p;
          }
        } else {
          state = State::path;
          --p;
        }
        break;

      case State::file_slash:
        // "If c is U+002F (/) or U+005C (\), then: set state to file host state."
        if (c == '/' || c == '\\') {
          state = State::file_host;
        } else {
          if (base && base->scheme == "file") {
            // "Set url's host to base's host. If the code point substring from pointer to the
            // end of input does not start with a Windows drive letter and base's path[0] is a
            // normalized Windows drive letter, then append base's path[0] to url's path."
            url.host = base->host;
            if (!starts_with_windows_drive_letter(remaining_from_pointer()) && !base->path.empty() &&
                is_normalized_windows_drive_letter(base->path[0]))
              url.path.push_back(base->path[0]);
          }
          state = State::path;
          --p;
        }
        break;

      case State::file_host:
        // "If c is the EOF code point, U+002F (/), U+005C (\), U+003F (?), or U+0023 (#),
        // then decrease pointer by 1 and then:"
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --p;
          if (is_windows_drive_letter(buffer)) {
            // "If state override is not given and buffer is a Windows drive letter, file-invalid-
            // Windows-drive-letter-host validation error, set state to path state." The buffer
            // is kept: the path state takes it as the first segment.
            state = State::path;
          } else if (buffer.empty()) {
            // "Otherwise, if buffer is the empty string, then: set url's host to the empty
            // string; set state to path start state."
            url.host.emplace();
            state = State::path_start;
          } else {
            auto host = parse_host(buffer, !special);
            if (!host) return host.error();
            // "If host is "localhost", then set host to the empty string."
            if (*host == "localhost") host->clear();
            url.host = std::move(*host);
            buffer.clear();
            state = State::path_start;
          }
        } else {
          auto end = run_end(input, p, kFileHostStops);
          buffer += run(end);
          p = end - 1;
        }
        break;

      case State::path_start:
        if (special) {
          // "If url is special, then: set state to path state; if c is neither U+002F (/)
          // nor U+005C (\), then decrease pointer by 1."
          state = State::path;
          if (c != '/' && c != '\\') --p;
        } else if (c == '?') {
          url.query.emplace();
          state = State::query;
        } else if (c == '#') {
          url.fragment.emplace();
          state = State::fragment;
        } else if (c != kEof) {
          // "Otherwise, if c is not the EOF code point: set state to path state; if c is not
          // U+002F (/), then decrease pointer by 1."
          state = State::path;
          if (c != '/') --p;
        }
        break;

      case State::path:
        // "If one of the following is true: c is the EOF code point or U+002F (/); url is
        // special and c is U+005C (\); state override is not given and c is U+003F (?) or
        // U+0023 (#); then:"
        if (c == kEof || c == '/' || (special && c == '\\') || c == '?' || c == '#') {
          const bool slash = c == '/' || (special && c == '\\');
          if (is_double_dot(buffer)) {
            // "If buffer is a double-dot URL path segment, then: shorten url's path; if neither
            // c is U+002F (/), nor url is special and c is U+005C (\), append the empty
            // string to url's path."
            shorten_path(url);
            if (!slash) url.path.emplace_back();
          } else if (is_single_dot(buffer)) {
            // "Otherwise, if buffer is a single-dot URL path segment and if neither c is
            // U+002F (/), nor url is special and c is U+005C (\), append the empty string."
            if (!slash) url.path.emplace_back();
          } else {
            // "If url's scheme is "file", url's path is empty, and buffer is a Windows drive
            // letter, then replace the second code point in buffer with U+003A (:)."
            if (is_windows_drive_letter(buffer) && url.path.empty() && url.scheme == "file") buffer[1] = ':';
            if (url.path.empty()) url.path.reserve(4);  // one allocation for most paths
            url.path.push_back(std::move(buffer));
          }
          buffer.clear();
          if (c == '?') {
            url.query.emplace();
            state = State::query;
          } else if (c == '#') {
            url.fragment.emplace();
            state = State::fragment;
          }
        } else {
          // "UTF-8 percent-encode c using the path percent-encode set and append the result
          // to buffer."
          auto end = run_end(input, p, special ? kPathStopsSpecial : kPathStops);
          percent_encode_append(buffer, run(end), EncodeSet::path);
          p = end - 1;
        }
        break;

      case State::opaque_path:
        if (c == '?') {
          url.query.emplace();
          state = State::query;
        } else if (c == '#') {
          url.fragment.emplace();
          state = State::fragment;
        } else if (c == ' ') {
          // "If c is U+0020 SPACE: if remaining starts with U+003F (?) or U+0023 (#), then
          // append "%20" to url's path; otherwise append U+0020 SPACE."
          *url.opaque_path += remaining_starts_with('?') || remaining_starts_with('#') ? "%20" : " ";
        } else if (c != kEof) {
          // "UTF-8 percent-encode c using the C0 control percent-encode set and append the
          // result to url's path."
          auto end = run_end(input, p, kOpaquePathStops);
          percent_encode_append(*url.opaque_path, run(end), EncodeSet::c0_control);
          p = end - 1;
        }
        break;

      case State::query:
        // "If one of the following is true: state override is not given and c is U+0023 (#);
        // c is the EOF code point; then:" percent-encode buffer into the query. With UTF-8
        // as the encoding, encoding each run as it comes gives the same.
        if (c == '#') {
          url.fragment.emplace();
          state = State::fragment;
        } else if (c != kEof) {
          auto hash_at = input.find('#', static_cast<std::size_t>(p));
          auto end = hash_at == std::string_view::npos ? n : static_cast<std::ptrdiff_t>(hash_at);
          percent_encode_append(*url.query, run(end), special ? EncodeSet::special_query : EncodeSet::query);
          p = end - 1;
        }
        break;

      case State::fragment:
        // "If c is not the EOF code point: UTF-8 percent-encode c using the fragment
        // percent-encode set and append the result to url's fragment."
        if (c != kEof) {
          percent_encode_append(*url.fragment, run(n), EncodeSet::fragment);
          p = n - 1;
        }
        break;
    }
    // "If after a run pointer points to the EOF code point, go to the next step."
    if (p >= n) break;
  }
  return {};
}

}  // namespace

Result<Url> parse(std::string_view input, const Url* base) {
  // One named result and one return, so that the URL is built where the caller gets it.
  Result<Url> result{Url{}};
  if (std::string failure = run_parser(input, base, *result); !failure.empty()) result = err(std::move(failure));
  return result;
}

}  // namespace tivar::url
