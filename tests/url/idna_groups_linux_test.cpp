// A long domain name goes through ICU a few labels at a time. The result must be the one
// of the whole name at once, the Bidi rule, which reaches across labels, included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "url/idna.h"
#include "url/idna_linux.h"
#include "url/url.h"
#include "util/utf8.h"
#include "wpt_data.h"

namespace tavelmir::url::detail {
namespace {

constexpr const char* ALEF = "\xD7\x90";  // a right-to-left letter

std::string printable(const std::optional<std::string>& result) {
  return result ? "\"" + *result + "\"" : "failure";
}

TEST(IdnaInGroups, EveryWptNameConvertsAsWhole) {
  std::size_t compared = 0;
  for (const char* file : {"toascii.json", "IdnaTestV2.json"}) {
    std::string error;
    const auto data = test::load_wpt_file(file, &error);
    ASSERT_TRUE(data) << error;
    for (const auto& c : *data) {
      if (!c.is_object() || !c.contains("input") || !c["input"].is_string()) continue;
      const std::string domain = util::to_valid_utf8(c["input"].get<std::string>());
      const auto whole = uts46_to_ascii(domain);
      for (const std::size_t labels : {1u, 2u, 3u}) {
        EXPECT_EQ(printable(uts46_to_ascii_in_groups(domain, labels)), printable(whole))
            << "<" << domain << "> in groups of " << labels;
      }
      ++compared;
    }
  }
  EXPECT_GT(compared, 1000u);
}

TEST(IdnaInGroups, TheBidiRuleReachesAcrossGroups) {
  const struct {
    std::string domain;
    bool valid;
  } cases[] = {
      {std::string("1a.") + ALEF, false},  // a label beginning with a digit, in a name
      {std::string(ALEF) + ".1a", false},  // that holds a right-to-left label
      {"xn--4db.1a", false},               // the same letter, written in ASCII
      {std::string("\xC3\xA9.1a.b.") + ALEF, false},
      {std::string("a.") + ALEF, true},
      {std::string("a.b.") + ALEF + ".c", true},
      {"1a.b.\xC3\xA9", true},  // no right-to-left label: the rule does not apply
      {std::string("1a\xE3\x80\x82") + ALEF, false},  // IDEOGRAPHIC FULL STOP between
  };
  for (const auto& c : cases) {
    const auto whole = uts46_to_ascii(c.domain);
    EXPECT_EQ(whole.has_value(), c.valid) << c.domain;
    for (const std::size_t labels : {1u, 2u}) {
      EXPECT_EQ(printable(uts46_to_ascii_in_groups(c.domain, labels)), printable(whole))
          << c.domain << " in groups of " << labels;
    }
  }
}

TEST(IdnaInGroups, ANameOfManyLabelsConvertsLabelByLabel) {
  std::string domain;
  std::string expected;
  for (int i = 0; i < 100000; ++i) {
    // Every separator UTS #46 knows, in turn.
    static constexpr const char* separators[] = {".", "\xE3\x80\x82", "\xEF\xBC\x8E",
                                                 "\xEF\xBD\xA1"};
    if (i != 0) {
      domain += separators[i % 4];
      expected += '.';
    }
    domain +=
        "\xC3\xA9"
        "a";
    expected += "xn--a-9fa";
  }
  EXPECT_EQ(printable(uts46_to_ascii(domain)), printable(expected));
  // With a right-to-left label at its end, the rule reaches the first label, many groups
  // before: a label that begins with a digit fails it.
  EXPECT_EQ(uts46_to_ascii("1" + domain + "." + ALEF), std::nullopt);
  EXPECT_TRUE(uts46_to_ascii("b" + domain + "." + ALEF));
}

TEST(IdnaInGroups, AUrlWithAHostOfManyLabelsParses) {
  std::string host;
  for (int i = 0; i < 20000; ++i)
    host +=
        "\xC3\xA9"
        "a.";
  const auto url = parse("https://" + host + "x/");
  ASSERT_TRUE(url);
  EXPECT_TRUE(url->hostname().starts_with("xn--a-9fa.xn--a-9fa."));
  EXPECT_TRUE(url->hostname().ends_with(".xn--a-9fa.x"));
}

}  // namespace
}  // namespace tavelmir::url::detail
