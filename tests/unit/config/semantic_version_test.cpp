#include "config/semantic_version.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavelmir::config {
namespace {

struct ValidCase {
  std::string text;
  SemanticVersion expected;
};

class ValidSemanticVersion : public ::testing::TestWithParam<ValidCase> {};

TEST_P(ValidSemanticVersion, Parses) {
  auto parsed = parse_semantic_version(GetParam().text);
  ASSERT_TRUE(parsed) << parsed.error().message;
  EXPECT_EQ(*parsed, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ValidSemanticVersion,
    ::testing::Values(
        ValidCase{"0.1.0", {0, 1, 0, {}, {}}}, ValidCase{"0.0.0", {0, 0, 0, {}, {}}},
        ValidCase{"10.20.30", {10, 20, 30, {}, {}}},
        ValidCase{"1.0.0-alpha", {1, 0, 0, {"alpha"}, {}}},
        ValidCase{"1.0.0-alpha.1", {1, 0, 0, {"alpha", "1"}, {}}},
        ValidCase{"1.0.0-0.3.7", {1, 0, 0, {"0", "3", "7"}, {}}},
        ValidCase{"1.0.0-x.7.z.92", {1, 0, 0, {"x", "7", "z", "92"}, {}}},
        ValidCase{"1.0.0-x-y-z.--", {1, 0, 0, {"x-y-z", "--"}, {}}},
        ValidCase{"1.0.0-0alpha", {1, 0, 0, {"0alpha"}, {}}},
        ValidCase{"1.0.0+001", {1, 0, 0, {}, {"001"}}},
        ValidCase{"1.0.0+20130313144700", {1, 0, 0, {}, {"20130313144700"}}},
        ValidCase{"1.0.0-beta+exp.sha.5114f85", {1, 0, 0, {"beta"}, {"exp", "sha", "5114f85"}}},
        ValidCase{"1.0.0+21AF26D3---117B344092BD", {1, 0, 0, {}, {"21AF26D3---117B344092BD"}}},
        ValidCase{"1.2.3-rc-1+build-7", {1, 2, 3, {"rc-1"}, {"build-7"}}},
        ValidCase{"18446744073709551615.0.0", {18446744073709551615u, 0, 0, {}, {}}}));

class InvalidSemanticVersion : public ::testing::TestWithParam<std::string> {};

TEST_P(InvalidSemanticVersion, IsRejectedWithADescription) {
  auto parsed = parse_semantic_version(GetParam());
  ASSERT_FALSE(parsed) << "accepted '" << GetParam() << "'";
  EXPECT_NE(parsed.error().message.find("is not a semantic version"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Table, InvalidSemanticVersion,
                         ::testing::Values("", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "1.2.03",
                                           "v1.2.3", " 1.2.3", "1.2.3 ", "1..3", ".1.2", "1.2.",
                                           "-1.2.3", "1.2.3-", "1.2.3+", "1.2.3-+b",
                                           "1.2.3-alpha..1", "1.2.3-alpha.", "1.2.3+build..1",
                                           "1.2.3-01", "1.2.3-alpha.01", "1.2.3-al_pha",
                                           "1.2.3+b+c", "1.2.3-ä", "18446744073709551616.0.0",
                                           "1.2.x", "+1.2.3", "1.2.3#"));

TEST(SemanticVersion, TheErrorNamesTheBrokenRule) {
  EXPECT_EQ(parse_semantic_version("01.2.3").error().message,
            "'01.2.3' is not a semantic version: major version has a leading zero");
  EXPECT_EQ(parse_semantic_version("1.2.3-rc.01").error().message,
            "'1.2.3-rc.01' is not a semantic version: numeric pre-release identifier has a "
            "leading zero");
}

}  // namespace
}  // namespace tavelmir::config
