// Compiling constructor strings into per-component wildcards, and matching URL components.
#include "platform/urlpattern/urlpattern.hpp"

#include <array>
#include <charconv>

#include "platform/ascii.hpp"
#include "platform/urlpattern/tokens.hpp"

namespace tivar::urlpattern {
namespace {

using detail::TokenKind;

constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kSpecialSchemes = {{
    {"ftp", "21"}, {"file", ""}, {"http", "80"}, {"https", "443"}, {"ws", "80"}, {"wss", "443"}}};

std::optional<std::string_view> default_port(std::string_view scheme) {
  for (auto [s, port] : kSpecialSchemes)
    if (s == scheme) return port;
  return std::nullopt;
}

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The URL Standard's percent-encode sets, as the extra bytes each adds to the C0 control set.
constexpr std::string_view kFragmentSet = " \"<>`";
constexpr std::string_view kQuerySet = " \"#<>";
constexpr std::string_view kPathSet = " \"#<>?^`{}";
constexpr std::string_view kUserinfoSet = " \"#<>?^`{}/:;=@[\\]|";

std::string percent_encode(std::string_view in, std::string_view set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : in) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b > 0x7E || set.find(c) != std::string_view::npos) {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
  return out;
}

using Canonicalize = Result<std::string> (*)(std::string_view);

template <Canonicalize Inner>
Result<std::string> after_parser_strip(std::string_view v) {
  std::string kept;
  for (char c : v)
    if (c != '\t' && c != '\n' && c != '\r') kept += c;
  return Inner(kept);
}

Result<std::string> raw_protocol(std::string_view v) {
  if (v.empty()) return std::string();
  if (!is_alpha(v[0])) return err("URL pattern: invalid protocol");
  std::string out;
  for (char c : v) {
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return err("URL pattern: invalid protocol");
    out += platform::ascii_lower(c);
  }
  return out;
}

Result<std::string> canonical_userinfo(std::string_view v) { return percent_encode(v, kUserinfoSet); }

Result<std::string> raw_hostname(std::string_view v) {
  // The host parser stops at the start of a path, query or fragment and drops the rest.
  v = v.substr(0, v.find_first_of("/\\?#"));
  static constexpr std::string_view kForbidden = " %:<>@[]^|";
  std::string out;
  for (char c : v) {
    auto b = static_cast<unsigned char>(c);
    if (b >= 0x80) return err("URL pattern: non-ASCII host names are not supported");
    if (b < 0x20 || b == 0x7F || kForbidden.find(c) != std::string_view::npos)
      return err("URL pattern: invalid hostname");
    out += platform::ascii_lower(c);
  }
  // A host whose last label looks numeric is parsed as an IPv4 address, which may rewrite it;
  // only the already canonical dotted-decimal form is taken as it is.
  size_t dot = out.rfind('.');
  std::string_view last = std::string_view(out).substr(dot == std::string::npos ? 0 : dot + 1);
  if (!last.empty() && is_digit(last[0])) {
    int parts = 0;
    bool canonical = true;
    std::string_view rest = out;
    while (canonical) {
      size_t end = rest.find('.');
      std::string_view part = rest.substr(0, end);
      unsigned n = 0;
      auto [p, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
      canonical = !part.empty() && ec == std::errc() && p == part.data() + part.size() && n <= 255 &&
                  (part.size() == 1 || part[0] != '0');
      ++parts;
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
    if (!canonical || parts != 4) return err("URL pattern: numeric host names are not supported");
  }
  return out;
}

// As the URL parser sets a port: the leading digits count and whatever follows them is
// dropped ("80 " is 80); no digit at all is an error.
Result<std::string> raw_port(std::string_view v) {
  if (v.empty()) return std::string();
  unsigned long n = 0;
  auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (ec != std::errc() || !is_digit(v[0]) || n > 65535) return err("URL pattern: invalid port");
  return std::to_string(n);
}

Result<std::string> raw_pathname(std::string_view v) {
  // Dot segments would be resolved away by the URL parser; outside the subset.
  bool leading_slash = v.starts_with('/');
  std::string_view rest = v;
  bool first = true;
  for (;;) {
    size_t end = rest.find('/');
    std::string_view seg = rest.substr(0, end);
    bool prefixed = first && !leading_slash;  // the parser sees "-" in front of such a piece
    if (!prefixed && (seg == "." || seg == ".." || seg.find("%2e") != std::string_view::npos ||
                      seg.find("%2E") != std::string_view::npos))
      return err("URL pattern: dot segments are not supported");
    first = false;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return percent_encode(v, kPathSet);
}

Result<std::string> raw_opaque_pathname(std::string_view v) { return percent_encode(v, ""); }
Result<std::string> raw_search(std::string_view v) { return percent_encode(v, kQuerySet); }
Result<std::string> raw_hash(std::string_view v) { return percent_encode(v, kFragmentSet); }

// What each component's text becomes in a URL. The URL parser drops every tab and line
// break before it reads a component; user name and password are only percent-encoded.
constexpr Canonicalize canonical_protocol = after_parser_strip<raw_protocol>;
constexpr Canonicalize canonical_hostname = after_parser_strip<raw_hostname>;
constexpr Canonicalize canonical_port = after_parser_strip<raw_port>;
constexpr Canonicalize canonical_pathname = after_parser_strip<raw_pathname>;
constexpr Canonicalize canonical_opaque_pathname = after_parser_strip<raw_opaque_pathname>;
constexpr Canonicalize canonical_search = after_parser_strip<raw_search>;
constexpr Canonicalize canonical_hash = after_parser_strip<raw_hash>;

std::string escape_pattern_text(std::string_view v) {
  std::string out;
  for (char c : v) {
    if (std::string_view("+*?:{}()\\").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

// Literal runs between "*" wildcards, each canonicalised as the component's URL part would be.
// `prefix` is the component's prefix character ('/' in a pathname): written just before a
// wildcard it belongs to the wildcard, which only changes how the pattern text is printed.
Result<Component> compile_component(std::string_view text, Canonicalize canonicalize, char prefix = 0) {
  auto tokens = detail::tokenize(text);
  if (!tokens) return err(tokens.error());
  Component c;
  std::string literal;  // the matcher's current piece
  std::string pending;  // fixed text not yet canonicalised
  bool last_fixed_ends_in_prefix = false;
  bool last_was_wildcard = false;  // no text printed since the last wildcard
  auto flush = [&]() -> Status<> {
    if (pending.empty()) return ok_status();
    auto piece = canonicalize(pending);
    if (!piece) return err(piece.error());
    c.pattern += escape_pattern_text(*piece);
    if (!piece->empty()) last_was_wildcard = false;
    last_fixed_ends_in_prefix = prefix && piece->ends_with(prefix);
    literal += *piece;
    pending.clear();
    return ok_status();
  };
  const auto& t = *tokens;
  for (size_t i = 0; t[i].kind != TokenKind::end; ++i) {
    switch (t[i].kind) {
      case TokenKind::character:
      case TokenKind::escaped:
        pending += t[i].value;
        break;
      case TokenKind::asterisk: {
        if (t[i + 1].kind == TokenKind::asterisk || t[i + 1].kind == TokenKind::modifier)
          return err("URL pattern: modifiers are not supported");
        bool has_prefix = prefix && i > 0 && t[i - 1].kind == TokenKind::character && t[i - 1].value == prefix;
        if (has_prefix) pending.pop_back();
        last_fixed_ends_in_prefix = false;
        if (auto s = flush(); !s) return err(s.error());
        if (has_prefix) {
          c.pattern += prefix;
          literal += prefix;
          c.pattern += '*';
        } else if (last_was_wildcard) {
          // Text that canonicalises to nothing ("*\t*") leaves two wildcards side by side;
          // "**" would read back as a wildcard with a modifier.
          c.pattern += "(.*)";
        } else {
          // Without braces the '/' before it would read back as the wildcard's prefix.
          c.pattern += last_fixed_ends_in_prefix ? "{*}" : "*";
        }
        last_was_wildcard = true;
        c.matcher.pieces.push_back(std::move(literal));
        literal.clear();
        last_fixed_ends_in_prefix = false;
        break;
      }
      case TokenKind::modifier:
        return err("URL pattern: modifiers are not supported");
      case TokenKind::end:
        break;
    }
  }
  if (auto s = flush(); !s) return err(s.error());
  c.matcher.pieces.push_back(std::move(literal));
  return c;
}

bool matches_special_scheme(const Component& protocol) {
  for (auto [scheme, port] : kSpecialSchemes)
    if (wildcard_matches(protocol.matcher, scheme)) return true;
  return false;
}

}  // namespace

void apply_capability_defaults(PatternInit& init) {
  if (!init.pathname || init.pathname->empty() || *init.pathname == "/") init.pathname = "*";
  if (!init.search || init.search->empty()) init.search = "*";
  if (!init.hash || init.hash->empty()) init.hash = "*";
}

Result<CompiledPattern> compile(const PatternInit& given) {
  PatternInit init = given;
  if (init.protocol && init.protocol->ends_with(':')) init.protocol->pop_back();
  if (init.search && init.search->starts_with('?')) init.search->erase(0, 1);
  if (init.hash && init.hash->starts_with('#')) init.hash->erase(0, 1);
  for (auto* part : {&init.protocol, &init.username, &init.password, &init.hostname, &init.port, &init.pathname,
                     &init.search, &init.hash})
    if (!*part) *part = "*";
  if (auto port = default_port(*init.protocol); port && *init.port == *port) init.port = "";

  CompiledPattern out;
  struct Step {
    const std::string& text;
    Canonicalize canonicalize;
    Component* into;
  };
  for (const Step& s : {Step{*init.protocol, canonical_protocol, &out.protocol},
                        Step{*init.username, canonical_userinfo, &out.username},
                        Step{*init.password, canonical_userinfo, &out.password},
                        Step{*init.hostname, canonical_hostname, &out.hostname},
                        Step{*init.port, canonical_port, &out.port}}) {
    auto c = compile_component(s.text, s.canonicalize);
    if (!c) return err(c.error());
    *s.into = std::move(*c);
  }
  bool special = matches_special_scheme(out.protocol);
  auto path = compile_component(*init.pathname, special ? canonical_pathname : canonical_opaque_pathname,
                                special ? '/' : 0);
  if (!path) return err(path.error());
  out.pathname = std::move(*path);
  auto search = compile_component(*init.search, canonical_search);
  if (!search) return err(search.error());
  out.search = std::move(*search);
  auto hash = compile_component(*init.hash, canonical_hash);
  if (!hash) return err(hash.error());
  out.hash = std::move(*hash);
  return out;
}

Result<CompiledPattern> compile(std::string_view constructor_string, Defaults defaults) {
  auto init = parse_constructor_string(constructor_string);
  if (!init) return err(init.error());
  if (defaults == Defaults::capability) apply_capability_defaults(*init);
  return compile(*init);
}

bool matches(const CompiledPattern& p, const UrlParts& u) {
  // The cheap, most telling components first: a foreign page is usually told by its host.
  return wildcard_matches(p.hostname.matcher, u.hostname) && wildcard_matches(p.protocol.matcher, u.protocol) &&
         wildcard_matches(p.port.matcher, u.port) && wildcard_matches(p.pathname.matcher, u.pathname) &&
         wildcard_matches(p.search.matcher, u.search) && wildcard_matches(p.hash.matcher, u.hash) &&
         wildcard_matches(p.username.matcher, u.username) && wildcard_matches(p.password.matcher, u.password);
}

Result<UrlParts> url_parts_from_init(const PatternInit& init) {
  UrlParts u;
  auto take = [](const std::optional<std::string>& v, Canonicalize c, std::string& into) -> Status<> {
    if (!v) return ok_status();
    auto r = c(*v);
    if (!r) return err(r.error());
    into = std::move(*r);
    return ok_status();
  };
  std::string protocol = init.protocol.value_or("");
  if (protocol.ends_with(':')) protocol.pop_back();
  if (auto s = take(protocol, canonical_protocol, u.protocol); !s) return err(s.error());
  if (auto s = take(init.username, canonical_userinfo, u.username); !s) return err(s.error());
  if (auto s = take(init.password, canonical_userinfo, u.password); !s) return err(s.error());
  if (auto s = take(init.hostname, canonical_hostname, u.hostname); !s) return err(s.error());
  if (auto s = take(init.port, canonical_port, u.port); !s) return err(s.error());
  if (auto port = default_port(u.protocol); port && u.port == *port) u.port.clear();
  bool special = u.protocol.empty() || default_port(u.protocol).has_value();
  if (auto s = take(init.pathname, special ? canonical_pathname : canonical_opaque_pathname, u.pathname); !s)
    return err(s.error());
  std::optional<std::string> search = init.search, hash = init.hash;
  if (search && search->starts_with('?')) search->erase(0, 1);
  if (hash && hash->starts_with('#')) hash->erase(0, 1);
  if (auto s = take(search, canonical_search, u.search); !s) return err(s.error());
  if (auto s = take(hash, canonical_hash, u.hash); !s) return err(s.error());
  return u;
}

}  // namespace tivar::urlpattern
