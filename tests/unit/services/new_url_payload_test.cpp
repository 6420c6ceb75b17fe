// The payload of a "deep-link://new-url" event: what the encoder writes, and what the
// decoder takes from any process or page that emits the event.
#include "services/new_url_payload.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tavelmir::services {
namespace {

// A text that does not parse is reported as a failure and left out, so the list can come back
// shorter than the input while the test goes on.
std::vector<url::Url> parsed(const std::vector<std::string>& hrefs) {
  std::vector<url::Url> links;
  for (const auto& href : hrefs) {
    auto link = url::parse(href);
    EXPECT_TRUE(link) << href;
    if (link) links.push_back(std::move(*link));
  }
  return links;
}

// Keeps a refused payload (no value) apart from an accepted empty array (an empty list), which the
// decoding cases tell from each other.
std::optional<std::vector<std::string>> hrefs_of(
    const std::optional<std::vector<url::Url>>& links) {
  if (!links) return std::nullopt;
  std::vector<std::string> hrefs;
  for (const auto& link : *links) hrefs.emplace_back(link.href());
  return hrefs;
}

TEST(NewUrlPayload, EncodesTheHrefsAsOneCompactArray) {
  EXPECT_EQ(encode_new_url_payload(parsed({"tavelmir://open/story?id=42"})),
            R"(["tavelmir://open/story?id=42"])");
  // The lower-case scheme and the %20 show that the href of the parsed link is written, not the
  // text it was parsed from. There is no space after the comma.
  EXPECT_EQ(encode_new_url_payload(parsed({"TAVELMIR://a/1", "https://b.example/x y"})),
            R"(["tavelmir://a/1","https://b.example/x%20y"])");
  EXPECT_EQ(encode_new_url_payload({}), "[]");
}

// Links whose hrefs need JSON escapes or came from non-ASCII input: each reads back as itself.
TEST(NewUrlPayload, WhatItEncodesDecodesToTheSameLinks) {
  // The c of the third link's host is written as \x63 because a plain c is a hex digit and would
  // be read as part of the \xBC escape before it.
  const auto links = parsed({"tavelmir://open/story?id=42", "tavelmir://a/\"q\"\\b",
                             "https://b\xC3\xBC\x63her.example/\xE2\x82\xAC?q=\xF0\x9F\x98\x80",
                             "tavelmir:x\ty", "file:///C:/a%5Cb", "tavelmir://billing/complete"});
  const auto again = decode_new_url_payload(encode_new_url_payload(links));
  ASSERT_TRUE(again);
  // Compares the parsed links themselves, in order, rather than the JSON text.
  EXPECT_EQ(*again, links);
}

// The name becomes the suffix of the generated test's name, so it has to be unique in the suite
// and made of letters, digits and underscores.
struct DecodeCase {
  const char* name;
  std::string payload;
  std::optional<std::vector<std::string>> hrefs;  // nothing: the payload is refused
};

// Empty because TEST_P needs a fixture class of its own to bind the parameters to.
class NewUrlPayloadDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(NewUrlPayloadDecoding, TakesOnlyAnArrayOfAbsoluteUrls) {
  // Comparing the optionals checks acceptance and content at once: no value equals only no value,
  // and "[]" must give a present but empty list.
  EXPECT_EQ(hrefs_of(decode_new_url_payload(GetParam().payload)), GetParam().hrefs)
      << GetParam().payload;
}

using Hrefs = std::vector<std::string>;

INSTANTIATE_TEST_SUITE_P(
    Payloads, NewUrlPayloadDecoding,
    ::testing::Values(
        DecodeCase{"OneLink", R"(["tavelmir://open/story?id=42"])",
                   Hrefs{"tavelmir://open/story?id=42"}},
        DecodeCase{"WhiteSpaceAround",
                   R"( [ "tavelmir://open/story?id=1" , "tavelmir://billing/complete" ] )",
                   Hrefs{"tavelmir://open/story?id=1", "tavelmir://billing/complete"}},
        DecodeCase{"HrefsAreNormalised", R"(["HTTPS://Example.COM/a/../b"])",
                   Hrefs{"https://example.com/b"}},
        DecodeCase{"AnyScheme", R"(["https://example.com/", "tavelmir://open/story?id=3"])",
                   Hrefs{"https://example.com/", "tavelmir://open/story?id=3"}},
        DecodeCase{"EmptyArray", "[]", Hrefs{}},
        DecodeCase{"OneNotAUrl", R"(["tavelmir://open/story?id=1", "not a url"])", std::nullopt},
        DecodeCase{"ANumber", R"(["tavelmir://open/story?id=1", 7])", std::nullopt},
        DecodeCase{"ANull", R"(["tavelmir://open/story?id=1", null])", std::nullopt},
        DecodeCase{"AnObject", R"({"url": "tavelmir://open/story?id=1"})", std::nullopt},
        DecodeCase{"AString", R"("tavelmir://open/story?id=1")", std::nullopt},
        DecodeCase{"TextAfter", R"(["tavelmir://open/story?id=1"] x)", std::nullopt},
        DecodeCase{"TwoValues", R"(["tavelmir://open/story?id=1"][])", std::nullopt},
        DecodeCase{"Unterminated", R"(["tavelmir://open/story?id=1")", std::nullopt},
        DecodeCase{"NestedArray", R"([["tavelmir://open/story?id=1"]])", std::nullopt},
        DecodeCase{"Empty", "", std::nullopt},
        DecodeCase{"InvalidUtf8", "[\"\xff\"]", std::nullopt},
        DecodeCase{"EmptyString", R"([""])", std::nullopt},
        DecodeCase{"RelativeUrl", R"(["/story/1"])", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavelmir::services
