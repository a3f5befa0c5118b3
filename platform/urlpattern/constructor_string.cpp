// The constructor-string parser of the URL Pattern Standard, over the subset's tokens. The
// states and their transitions follow the Standard's "parse a constructor string".
#include "platform/urlpattern/constructor_string.hpp"

#include "platform/urlpattern/tokens.hpp"
#include "platform/urlpattern/urlpattern.hpp"

namespace tivar::urlpattern {
namespace {

using detail::Token;
using detail::TokenKind;

enum class State { init, protocol, authority, username, password, hostname, port, pathname, search, hash, done };

// A cursor over the tokens plus the components found so far. component_start marks the first token
// of the component being read.
struct Parser {
  std::string_view input;
  std::vector<Token> tokens;
  PatternInit result;
  State state = State::init;
  size_t index = 0;
  // Added to index after each step. Code that has already placed index itself sets it to 0, or the
  // next token would be skipped unread.
  size_t increment = 1;
  size_t component_start = 0;
  bool special = false;

  // An escaped character counts as the delimiter it spells: "data\\:x" has the protocol "data".
  bool is_char(size_t i, char c) const {
    return i < tokens.size() && (tokens[i].kind == TokenKind::character || tokens[i].kind == TokenKind::escaped) &&
           tokens[i].value == c;
  }
  bool is_search_prefix(size_t i) const {
    // The tokenizer makes a bare "?" a modifier, so this test is met only by an escaped one.
    if (is_char(i, '?')) return true;
    if (i >= tokens.size() || tokens[i].kind != TokenKind::modifier || tokens[i].value != '?') return false;
    // After a wildcard a "?" would be its modifier, not the start of the query.
    return i == 0 || tokens[i - 1].kind != TokenKind::asterisk;
  }

  // Cuts the raw input from the component's first token up to, not including, the current one.
  // Escapes keep their backslashes, which the component compiler reads later. The end token's
  // position is the input size, so a last component runs to the end.
  std::string component_string() const {
    size_t from = tokens[component_start].pos;
    return std::string(input.substr(from, tokens[index].pos - from));
  }

  std::optional<std::string>* slot(State s) {
    switch (s) {
      case State::protocol: return &result.protocol;
      case State::username: return &result.username;
      case State::password: return &result.password;
      case State::hostname: return &result.hostname;
      case State::port: return &result.port;
      case State::pathname: return &result.pathname;
      case State::search: return &result.search;
      case State::hash: return &result.hash;
      default: return nullptr;
    }
  }

  static bool in(State s, std::initializer_list<State> set) {
    for (State x : set)
      if (s == x) return true;
    return false;
  }

  void change_state(State next, size_t skip) {
    // init and authority have no slot, so leaving them stores nothing.
    if (auto* s = slot(state)) *s = component_string();
    if (state != State::init && next != State::done) {
      using enum State;
      if (in(state, {protocol, authority, username, password}) && in(next, {port, pathname, search, hash}) &&
          !result.hostname)
        result.hostname = "";
      if (in(state, {protocol, authority, username, password, hostname, port}) && in(next, {search, hash}) &&
          !result.pathname)
        result.pathname = special ? "/" : "";
      if (in(state, {protocol, authority, username, password, hostname, port, pathname}) && next == hash &&
          !result.search)
        result.search = "";
    }
    state = next;
    index += skip;
    component_start = index;
    increment = 0;
  }

  void rewind() {
    index = component_start;
    increment = 0;
  }
  // component_start stays put, so the same tokens are read a second time under the new state.
  void rewind_and_set(State s) {
    rewind();
    state = s;
  }
};

// Whether the protocol component, compiled, matches a special scheme.
Result<bool> protocol_is_special(const std::string& protocol_pattern) {
  // With only the protocol given, compile() fills the rest with "*". A protocol such as "http*"
  // counts as special since it matches at least one listed scheme.
  PatternInit probe;
  probe.protocol = protocol_pattern;
  auto compiled = compile(probe);
  if (!compiled) return err(compiled.error());
  UrlParts url;
  for (auto scheme : {"ftp", "file", "http", "https", "ws", "wss"}) {
    url.protocol = scheme;
    if (wildcard_matches(compiled->protocol.matcher, url.protocol)) return true;
  }
  return false;
}

}  // namespace

Result<PatternInit> parse_constructor_string(std::string_view input) {
  auto tokens = detail::tokenize(input);
  if (!tokens) return err(tokens.error());
  Parser p{input, std::move(*tokens)};
  using enum State;
  while (p.index < p.tokens.size()) {
    p.increment = 1;
    if (p.tokens[p.index].kind == TokenKind::end) {
      if (p.state == init) {
        // No protocol anywhere: a relative pattern, which needs a base URL.
        return err("URL pattern: a relative pattern needs a base URL");
      }
      if (p.state == authority) {
        p.rewind_and_set(hostname);
        p.index += p.increment;
        continue;
      }
      p.change_state(done, 0);
      break;
    }
    size_t i = p.index;
    switch (p.state) {
      case init:
        // Going back to the start lets the protocol state meet this same ":" and cut the text
        // before it.
        if (p.is_char(i, ':')) p.rewind_and_set(protocol);
        break;
      case protocol:
        if (p.is_char(i, ':')) {
          // This has to run before change_state: the component is still open here, and the default
          // pathname depends on p.special.
          auto special = protocol_is_special(p.component_string());
          if (!special) return err(special.error());
          p.special = *special;
          State next = pathname;
          size_t skip = 1;
          if (p.is_char(i + 1, '/') && p.is_char(i + 2, '/')) {
            next = authority;
            skip = 3;
          } else if (p.special) {
            // A special scheme takes an authority even without "//": "https:*.a.com" has the host
            // "*.a.com", whereas "data:*" goes straight to the pathname.
            next = authority;
          }
          p.change_state(next, skip);
        }
        break;
      case authority:
        if (p.is_char(i, '@'))
          p.rewind_and_set(username);
        else if (p.is_char(i, '/') || p.is_search_prefix(i) || p.is_char(i, '#'))
          p.rewind_and_set(hostname);
        break;
      case username:
        if (p.is_char(i, ':'))
          p.change_state(password, 1);
        else if (p.is_char(i, '@'))
          p.change_state(hostname, 1);
        break;
      case password:
        if (p.is_char(i, '@')) p.change_state(hostname, 1);
        break;
      case hostname:
        // The skip of 0 keeps "/" as the first character of the pathname, while ":", "?" and "#"
        // are dropped from what they introduce.
        if (p.is_char(i, ':'))
          p.change_state(port, 1);
        else if (p.is_char(i, '/'))
          p.change_state(pathname, 0);
        else if (p.is_search_prefix(i))
          p.change_state(search, 1);
        else if (p.is_char(i, '#'))
          p.change_state(hash, 1);
        break;
      case port:
        if (p.is_char(i, '/'))
          p.change_state(pathname, 0);
        else if (p.is_search_prefix(i))
          p.change_state(search, 1);
        else if (p.is_char(i, '#'))
          p.change_state(hash, 1);
        break;
      case pathname:
        if (p.is_search_prefix(i))
          p.change_state(search, 1);
        else if (p.is_char(i, '#'))
          p.change_state(hash, 1);
        break;
      case search:
        if (p.is_char(i, '#')) p.change_state(hash, 1);
        break;
      case hash:
      case done:
        break;
    }
    p.index += p.increment;
  }
  if (p.result.hostname && !p.result.port) p.result.port = "";
  return p.result;
}

}  // namespace tivar::urlpattern
