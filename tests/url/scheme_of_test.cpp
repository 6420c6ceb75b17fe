// scheme_of reads the scheme the way the parser does, without parsing the rest.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "url/url.h"
#include "wpt_data.h"

namespace tavelmir::url {
namespace {

TEST(SchemeOf, ReadsTheSchemeAsTheParserDoes) {
  const struct {
    std::string input;
    std::optional<std::string> scheme;
  } cases[] = {
      {"tavelmir://open/story?id=1", "tavelmir"},
      {"TAVELMIR://open/story?id=1", "tavelmir"},
      {" \x01\ttavel\nmir\r://x", "tavelmir"},
      {"a+b-c.d9:x", "a+b-c.d9"},
      {"tavelmir:", "tavelmir"},
      {"https://\xC3\xA9"
       "a.\xC3\xA9"
       "a/",
       "https"},
      {"", std::nullopt},
      {":x", std::nullopt},
      {"9tavelmir://x", std::nullopt},  // begins with a digit
      {"tave lmir://x", std::nullopt},  // a space inside
      {"tavelmir", std::nullopt},       // no ":"
      {"\xC3\xA9:x", std::nullopt},     // not ASCII
      {"//open/story?id=1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(scheme_of(c.input), c.scheme) << c.input;
}

// Over every input of the URL test data: where the parser finds a URL without a base, its
// scheme is the one scheme_of reads; where scheme_of reads none, there is no URL.
TEST(SchemeOf, AgreesWithTheParserOnEveryWptInput) {
  std::string error;
  const auto data = test::load_wpt_file("urltestdata.json", &error);
  ASSERT_TRUE(data) << error;
  std::size_t parsed = 0;
  for (const auto& c : *data) {
    if (!c.is_object() || !c.contains("input") || !c["input"].is_string()) continue;
    const std::string input = c["input"].get<std::string>();
    const auto url = parse(input);
    const auto scheme = scheme_of(input);
    if (url) {
      ++parsed;
      EXPECT_EQ(scheme, std::string(url->scheme())) << input;
    }
  }
  EXPECT_GT(parsed, 100u);
}

}  // namespace
}  // namespace tavelmir::url
