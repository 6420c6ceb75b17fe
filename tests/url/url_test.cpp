// Behaviour the Web Platform Tests data does not cover: the shell's own tavelmir: links,
// arbitrary bytes as input, and parse/serialise agreement.
#include "url/url.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace tavelmir::url {
namespace {

struct Components {
  std::string input;
  std::string href;
  std::string scheme;
  std::string username;
  std::string password;
  std::optional<std::string> hostname;  // nullopt: no host
  std::optional<std::uint16_t> port;
  std::string pathname;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

void expect_components(const Components& c) {
  const ParseResult url = parse(c.input);
  ASSERT_TRUE(url) << c.input;
  EXPECT_EQ(url->href(), c.href) << c.input;
  EXPECT_EQ(url->scheme(), c.scheme) << c.input;
  EXPECT_EQ(url->username(), c.username) << c.input;
  EXPECT_EQ(url->password(), c.password) << c.input;
  EXPECT_EQ(url->has_host(), c.hostname.has_value()) << c.input;
  EXPECT_EQ(url->hostname(), c.hostname.value_or("")) << c.input;
  EXPECT_EQ(url->port(), c.port) << c.input;
  EXPECT_EQ(url->pathname(), c.pathname) << c.input;
  EXPECT_EQ(url->query(), c.query) << c.input;
  EXPECT_EQ(url->fragment(), c.fragment) << c.input;
}

TEST(TavelmirUrls, KeepHostAndPathAsWritten) {
  const std::vector<Components> cases = {
      {"tavelmir://auth/google?flow=ab", "tavelmir://auth/google?flow=ab", "tavelmir", "", "",
       "auth", std::nullopt, "/google", "flow=ab", std::nullopt},
      // The scheme is folded; host and path keep their case.
      {"TAVELMIR://BILLING/Complete", "tavelmir://BILLING/Complete", "tavelmir", "", "", "BILLING",
       std::nullopt, "/Complete", std::nullopt, std::nullopt},
      // Percent-escapes stay escaped, in host, path and query.
      {"tavelmir://op%65n/st%6Fry%2Fx?id=%34%32", "tavelmir://op%65n/st%6Fry%2Fx?id=%34%32",
       "tavelmir", "", "", "op%65n", std::nullopt, "/st%6Fry%2Fx", "id=%34%32", std::nullopt},
      // Non-ASCII hosts are percent-encoded, not converted to punycode.
      {"tavelmir://b\xC3\xA9/p", "tavelmir://b%C3%A9/p", "tavelmir", "", "", "b%C3%A9",
       std::nullopt, "/p", std::nullopt, std::nullopt},
      {"tavelmir://open:8080/story?id=1", "tavelmir://open:8080/story?id=1", "tavelmir", "", "",
       "open", 8080, "/story", "id=1", std::nullopt},
      {"tavelmir://user:pw@open/story", "tavelmir://user:pw@open/story", "tavelmir", "user", "pw",
       "open", std::nullopt, "/story", std::nullopt, std::nullopt},
      // "?" and "#" with nothing after them are an empty query and an empty fragment.
      {"tavelmir://billing/complete?", "tavelmir://billing/complete?", "tavelmir", "", "",
       "billing", std::nullopt, "/complete", "", std::nullopt},
      {"tavelmir://billing/complete#", "tavelmir://billing/complete#", "tavelmir", "", "",
       "billing", std::nullopt, "/complete", std::nullopt, ""},
      {"tavelmir://billing/complete/", "tavelmir://billing/complete/", "tavelmir", "", "",
       "billing", std::nullopt, "/complete/", std::nullopt, std::nullopt},
      // Without "//" there is no host: the rest is an opaque path.
      {"tavelmir:billing/complete", "tavelmir:billing/complete", "tavelmir", "", "", std::nullopt,
       std::nullopt, "billing/complete", std::nullopt, std::nullopt},
      {"tavelmir://", "tavelmir://", "tavelmir", "", "", "", std::nullopt, "", std::nullopt,
       std::nullopt},
      // Dot segments are still resolved in a hierarchical path.
      {"tavelmir://open/a/../story", "tavelmir://open/story", "tavelmir", "", "", "open",
       std::nullopt, "/story", std::nullopt, std::nullopt},
  };
  for (const Components& c : cases) expect_components(c);
}

TEST(TavelmirUrls, ForbiddenHostCodePointsFail) {
  for (const char* input : {"tavelmir://b ad/", "tavelmir://a<b/", "tavelmir://a^b/",
                            "tavelmir://a|b/", "tavelmir://user@/x", "tavelmir://:1/"}) {
    EXPECT_FALSE(parse(input)) << input;
  }
}

TEST(SchemeAndHost, HttpsHostsAreLowerCasedAndConverted) {
  const std::vector<Components> cases = {
      {"HTTPS://Tavelmir.APP:443/Path", "https://tavelmir.app/Path", "https", "", "",
       "tavelmir.app", std::nullopt, "/Path", std::nullopt, std::nullopt},
      {"https://B\xC3\xBC"
       "cher.example/",
       "https://xn--bcher-kva.example/", "https", "", "", "xn--bcher-kva.example", std::nullopt,
       "/", std::nullopt, std::nullopt},
      {"https://0x7f.1/", "https://127.0.0.1/", "https", "", "", "127.0.0.1", std::nullopt, "/",
       std::nullopt, std::nullopt},
      {"https://[0:0::1]:8443/", "https://[::1]:8443/", "https", "", "", "[::1]", 8443, "/",
       std::nullopt, std::nullopt},
  };
  for (const Components& c : cases) expect_components(c);
}

struct BytesCase {
  std::string input;
  std::optional<std::string> href;  // nullopt: failure
};

TEST(ArbitraryBytes, InvalidUtf8AndNulGiveAUrlOrAFailure) {
  using namespace std::string_literals;
  const std::vector<BytesCase> cases = {
      {"https://h/\xFF", "https://h/%EF%BF%BD"},
      {"https://h/\xE2\x82", "https://h/%EF%BF%BD"},                        // truncated: one U+FFFD
      {"https://h/\xC0\xAF", "https://h/%EF%BF%BD%EF%BF%BD"},               // overlong: two
      {"https://h/\xED\xA0\x80", "https://h/%EF%BF%BD%EF%BF%BD%EF%BF%BD"},  // surrogate
      // Decoding comes before tab removal: the tab breaks the sequence for good.
      {"https://h/\xE2\t\x82\xAC", "https://h/%EF%BF%BD%EF%BF%BD%EF%BF%BD"},
      {"https://h/?\xFF#\xFF", "https://h/?%EF%BF%BD#%EF%BF%BD"},
      {"https://\xFF/", std::nullopt},  // U+FFFD is no domain character
      {"https://%FF/", std::nullopt},   // nor after percent-decoding
      {"https://h\xC3\xA9%FF/", std::nullopt},
      {"https://h/a\0b"s, "https://h/a%00b"},
      {"\0\0https://h/\0"s, "https://h/"},  // leading and trailing C0 controls trimmed
      {"https://h\0/"s, std::nullopt},      // NUL is a forbidden host code point
      {"tavelmir:a\0b"s, "tavelmir:a%00b"},
      {"\0"s, std::nullopt},
      {"", std::nullopt},
      {"\xFF:x", std::nullopt},
  };
  for (const BytesCase& c : cases) {
    const ParseResult url = parse(c.input);
    if (!c.href) {
      EXPECT_FALSE(url) << c.input;
      continue;
    }
    ASSERT_TRUE(url) << c.input;
    EXPECT_EQ(url->href(), *c.href);
  }
}

TEST(ArbitraryBytes, HugeInputs) {
  // Long but acceptable: a path of a million bytes and a million dot segments.
  const std::string long_path = "https://h/" + std::string(1 << 20, 'a');
  const ParseResult long_url = parse(long_path);
  ASSERT_TRUE(long_url);
  EXPECT_EQ(long_url->href(), long_path);

  std::string dots = "https://h/";
  for (int i = 0; i < 1 << 18; ++i) dots += "x/../";
  const ParseResult dotted = parse(dots);
  ASSERT_TRUE(dotted);
  EXPECT_EQ(dotted->href(), "https://h/");

  // Every byte needing percent-encoding: the href grows ninefold.
  const ParseResult encoded = parse("https://h/" + std::string(1 << 20, '\xFF'));
  ASSERT_TRUE(encoded);
  EXPECT_EQ(encoded->pathname().size(), 1u + 9u * (1u << 20));

  // Past the limit the parser refuses before doing any work.
  const std::string too_long(MAX_INPUT_LENGTH + 1, 'a');
  const ParseResult refused = parse(too_long);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), ParseError::InputTooLong);
}

// Bytes that steer the parser: delimiters, escapes, dots, digits, brackets, controls
// and pieces of UTF-8, so random strings reach deep states.
std::string random_input(std::mt19937& rng) {
  static const std::vector<std::string> kPieces = {"http:",
                                                   "https:",
                                                   "file:",
                                                   "tavelmir:",
                                                   "ws:",
                                                   "blob:",
                                                   "//",
                                                   "/",
                                                   "\\",
                                                   "?",
                                                   "#",
                                                   "@",
                                                   ":",
                                                   "[",
                                                   "]",
                                                   "::",
                                                   ".",
                                                   "..",
                                                   "%2e",
                                                   "%",
                                                   "%41",
                                                   "%ff",
                                                   "0x",
                                                   "1",
                                                   "255",
                                                   "999999",
                                                   "a",
                                                   "Z",
                                                   "xn--",
                                                   "\xC3\xA9",
                                                   "\xFF",
                                                   "\xE2\x82",
                                                   " ",
                                                   "\t",
                                                   "\n",
                                                   std::string(1, '\0'),
                                                   "C:",
                                                   "C|",
                                                   "localhost",
                                                   "=",
                                                   "&",
                                                   "+",
                                                   "\xEF\xBC\x8E",
                                                   "\xE2\x80\x8D",
                                                   "^",
                                                   "|"};
  std::uniform_int_distribution<std::size_t> count(0, 12);
  std::uniform_int_distribution<std::size_t> pick(0, kPieces.size() - 1);
  std::string s;
  for (std::size_t n = count(rng); n > 0; --n) s += kPieces[pick(rng)];
  return s;
}

// The href of a parsed URL parses to itself, and the getters slice it consistently.
TEST(ArbitraryBytes, EveryHrefReparsesToItself) {
  std::mt19937 rng(20240611);
  const ParseResult base = parse("https://user:pw@example.com:8080/a/b/c?q#f");
  ASSERT_TRUE(base);
  int parsed = 0;
  for (int i = 0; i < 20000; ++i) {
    const std::string input = random_input(rng);
    for (const Url* against : {static_cast<const Url*>(nullptr), &base.value()}) {
      const ParseResult url = parse(input, against);
      if (!url) continue;
      ++parsed;
      const ParseResult again = parse(url->href());
      ASSERT_TRUE(again) << "input: " << input << " href: " << url->href();
      EXPECT_EQ(again->href(), url->href()) << "input: " << input;
      EXPECT_EQ(again->pathname(), url->pathname()) << "input: " << input;
      EXPECT_EQ(again->hostname(), url->hostname()) << "input: " << input;
      const std::string rebuilt = std::string(url->protocol()) + (url->has_host() ? "//" : "") +
                                  std::string(url->username()) +
                                  (url->password().empty() ? "" : ":") +
                                  std::string(url->password()) +
                                  (url->username().empty() && url->password().empty() ? "" : "@") +
                                  std::string(url->host());
      EXPECT_EQ(url->href().substr(0, rebuilt.size()), rebuilt) << "input: " << input;
    }
  }
  EXPECT_GT(parsed, 1000);
}

}  // namespace
}  // namespace tavelmir::url
