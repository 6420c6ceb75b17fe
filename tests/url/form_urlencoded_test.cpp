// application/x-www-form-urlencoded parsing and serialisation, and Url::append_query_pair.
#include "url/form_urlencoded.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "url/url.h"

namespace tavelmir::url {
namespace {

using Pairs = std::vector<QueryPair>;

struct ParseCase {
  std::string input;
  Pairs expected;
};

TEST(FormUrlencodedParse, SplitsDecodesAndSkipsEmptyPieces) {
  const std::vector<ParseCase> cases = {
      {"", {}},
      {"a=b", {{"a", "b"}}},
      {"a=b&c=d", {{"a", "b"}, {"c", "d"}}},
      {"&&a=b&&", {{"a", "b"}}},
      {"a", {{"a", ""}}},
      {"a=", {{"a", ""}}},
      {"=b", {{"", "b"}}},
      {"=", {{"", ""}}},
      {"a=b=c", {{"a", "b=c"}}},
      {"a+b=c+d", {{"a b", "c d"}}},
      {"%2B=%26%3D", {{"+", "&="}}},
      {"%2b=%c3%A9", {{"+", "\xC3\xA9"}}},
      {"%zz=%4&%=%%", {{"%zz", "%4"}, {"%", "%%"}}},
      {"a=%FF", {{"a", "\xEF\xBF\xBD"}}},     // invalid UTF-8 after decoding
      {"a=%E2%82", {{"a", "\xEF\xBF\xBD"}}},  // truncated sequence: one U+FFFD
      {"a=\xFF", {{"a", "\xEF\xBF\xBD"}}},    // invalid UTF-8 in the input itself
      {"a=%00b", {{"a", std::string("\0b", 2)}}},
      {"flow=F&", {{"flow", "F"}}},
      {"&flow=F", {{"flow", "F"}}},
  };
  for (const ParseCase& c : cases) {
    EXPECT_EQ(parse_form_urlencoded(c.input), c.expected) << "input: " << c.input;
  }
}

struct SerializeCase {
  Pairs pairs;
  std::string expected;
};

TEST(FormUrlencodedSerialize, EncodesWithTheFormSetAndPlusForSpace) {
  const std::vector<SerializeCase> cases = {
      {{}, ""},
      {{{"a", "b"}}, "a=b"},
      {{{"", ""}, {"x", ""}}, "=&x="},
      {{{"a b", "c&d=e"}}, "a+b=c%26d%3De"},
      {{{"*-._", "~!'()"}}, "*-._=%7E%21%27%28%29"},
      {{{"+", "%"}}, "%2B=%25"},
      {{{"\xC3\xA9", "\xF0\x9F\x92\xA9"}}, "%C3%A9=%F0%9F%92%A9"},
      {{{"\xFF", "a\xE2\x82"}}, "%EF%BF%BD=a%EF%BF%BD"},  // invalid UTF-8 written as U+FFFD
      {{{std::string("\0", 1), "\n"}}, "%00=%0A"},
  };
  for (const SerializeCase& c : cases) {
    EXPECT_EQ(serialize_form_urlencoded(c.pairs), c.expected);
  }
}

TEST(FormUrlencoded, SerialisationParsesBackToTheSamePairs) {
  const Pairs pairs = {{"a b&c", "=+%"}, {"", "\xC3\xA9"}, {"x", ""}};
  EXPECT_EQ(parse_form_urlencoded(serialize_form_urlencoded(pairs)), pairs);
}

struct AppendCase {
  std::string url;
  std::string name;
  std::string value;
  std::string href;
};

TEST(AppendQueryPair, ReserialisesTheQueryWithThePairAtTheEnd) {
  const std::vector<AppendCase> cases = {
      {"https://h/p", "flow", "abc", "https://h/p?flow=abc"},
      {"https://h/p?", "a", "b", "https://h/p?a=b"},
      {"https://h/p?a=1#frag", "b", "x y", "https://h/p?a=1&b=x+y#frag"},
      {"https://h/p#", "a", "", "https://h/p?a=#"},
      {"https://h/p?x=%20y&&z", "a", "&", "https://h/p?x=+y&z=&a=%26"},
      {"https://h/p?a=1", "a", "2", "https://h/p?a=1&a=2"},
      {"mailto:someone", "subject", "hi there", "mailto:someone?subject=hi+there"},
      {"tavelmir://open/story", "id", "42", "tavelmir://open/story?id=42"},
  };
  for (const AppendCase& c : cases) {
    ParseResult url = parse(c.url);
    ASSERT_TRUE(url) << c.url;
    url->append_query_pair(c.name, c.value);
    EXPECT_EQ(url->href(), c.href) << c.url;
    // The components stay consistent with a fresh parse of the new href.
    const ParseResult reparsed = parse(url->href());
    ASSERT_TRUE(reparsed);
    EXPECT_EQ(url->pathname(), reparsed->pathname());
    EXPECT_EQ(url->query(), reparsed->query());
    EXPECT_EQ(url->fragment(), reparsed->fragment());
    EXPECT_EQ(url->search(), reparsed->search());
    EXPECT_EQ(url->hash(), reparsed->hash());
  }
}

TEST(AppendQueryPair, GoogleCompletionTargetGetsTheFlowAsWritten) {
  const std::string flow(64, 'a');
  ParseResult url = parse("https://tavelmir.app/signin/google");
  ASSERT_TRUE(url);
  url->append_query_pair("flow", flow);
  EXPECT_EQ(url->href(), "https://tavelmir.app/signin/google?flow=" + flow);
  EXPECT_EQ(url->query(), "flow=" + flow);
}

}  // namespace
}  // namespace tavelmir::url
