// Any bytes at all give a URL or a failure, never a crash or a read past the input
// (the sanitizer build runs these too). What parses must serialise to a fixed point.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "platform/url/url.hpp"

namespace {

namespace url = tivar::url;

// A parsed URL's href parses again to the same href.
void expect_stable(std::string_view input, const url::Url* base = nullptr) {
  auto parsed = url::parse(input, base);
  if (!parsed) {
    EXPECT_FALSE(parsed.error().empty());
    return;
  }
  std::string first = url::href(*parsed);
  auto again = url::parse(first);
  ASSERT_TRUE(again) << "href " << first << " does not parse: " << again.error();
  EXPECT_EQ(url::href(*again), first);
  // Every getter is callable on every parsed URL.
  (void)url::origin(*parsed);
  (void)url::host(*parsed);
  (void)url::search(*parsed);
}

TEST(UrlRobustness, IllFormedUtf8AndNulBytesGiveAUrlOrAFailure) {
  using namespace std::string_literals;
  const std::string cases[] = {
      "https://ex\xC3\x28mple.com/"s,     // bad continuation
      "https://example.com/\xED\xA0\x80"s,  // encoded surrogate
      "https://example.com/\xF4\x90\x80\x80"s,  // past U+10FFFF
      "https://\xE2\x82"s,  // truncated at the end
      "\xFF\xFEhttps://a/"s,
      "https://a\0b/"s,
      "a\0:b"s,
      "\0"s,
      "https://a/\0?\0#\0"s,
      "non-special://[\0]/"s,
      "file:///C|\0/"s,
      "https://%C3%28.com/"s,  // ill-formed once percent-decoded
  };
  for (const auto& input : cases) {
    SCOPED_TRACE(testing::PrintToString(input));
    expect_stable(input);
  }
}

TEST(UrlRobustness, IllFormedUtf8IsEncodedAsReplacementCharacter) {
  auto parsed = url::parse("https://a/\xC3\x28\xFF");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(url::pathname(*parsed), "/%EF%BF%BD(%EF%BF%BD");
}

TEST(UrlRobustness, OneMegabyteInputsParse) {
  const std::size_t mb = 1 << 20;
  const std::string cases[] = {
      "https://example.com/" + std::string(mb, 'a'),
      "https://example.com/" + std::string(mb, '\xE9'),
      "https://" + std::string(mb, 'a') + "/",
      "https://" + std::string(mb / 2, '\xC3') + "/",
      "https://example.com/?" + std::string(mb, '%'),
      "https://example.com/" + [&] {
        std::string dots;
        while (dots.size() < mb) dots += "../%2e/";
        return dots;
      }(),
      "https://[" + std::string(mb, ':') + "]/",
      "https://" + std::string(mb, '0') + "/",
      "http://" + std::string(mb, '1') + ".0x" + std::string(mb, 'f') + "/",
      std::string(mb, ' '),
      "a:" + std::string(mb, ' ') + "#",
  };
  for (const auto& input : cases) {
    SCOPED_TRACE(input.substr(0, 24));
    expect_stable(input);
  }
}

// Random byte strings biased towards the characters the parser branches on.
TEST(UrlRobustness, RandomInputsGiveAUrlOrAFailure) {
  const std::string_view pieces[] = {
      "http:", "https:", "file:", "ws:", "blob:", "a:", "//", "/", "\\", "%", "%2e", "%2E%2e", ".", "..",
      ":", "@", "[", "]", "?", "#", "::", "0x", "1", "255", "256", "C|", "c:", " ", "\t", "\n", "\x01",
      "\x7f", "xn--", "\xC3\xA9", "\xE2\x80\x8D", "\xEF\xBC\x8E", "\xC3", "\xFF", std::string_view("\0", 1),
      "localhost", "example", "::ffff:", "1.2.3.4",
  };
  const url::Url base = *url::parse("https://user:pw@example.org:8080/a/b/c?q#f");
  const url::Url file_base = *url::parse("file:///C:/dir/file");
  const url::Url opaque_base = *url::parse("mailto:someone");
  std::mt19937 rng(20261231);  // fixed seed: failures reproduce
  for (int i = 0; i < 20000; ++i) {
    std::string input;
    int parts = static_cast<int>(rng() % 12);
    for (int k = 0; k < parts; ++k) {
      if (rng() % 4 == 0)
        input += static_cast<char>(rng() % 256);
      else
        input += pieces[rng() % std::size(pieces)];
    }
    const url::Url* bases[] = {nullptr, &base, &file_base, &opaque_base};
    SCOPED_TRACE(testing::PrintToString(input));
    expect_stable(input, bases[i % 4]);
    if (HasFatalFailure() || HasNonfatalFailure()) break;
  }
}

}  // namespace
