// The UTF-8 codec: well-formed sequences decode to their code point; every ill-formed one
// becomes U+FFFD per maximal subpart, as the Encoding Standard's decoder does.
#include "util/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavelmir::util {
namespace {

constexpr char32_t FFFD = REPLACEMENT_CHARACTER;

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::vector<char32_t> code_points;  // what decoding step by step gives
  std::vector<std::size_t> lengths;   // the bytes each step takes
  std::string repaired;               // to_valid_utf8
};

std::vector<Utf8Step> decode_all(std::string_view bytes) {
  std::vector<Utf8Step> steps;
  for (std::size_t i = 0; i < bytes.size();) {
    steps.push_back(decode_utf8_at(bytes, i));
    i += steps.back().length;
  }
  return steps;
}

class Utf8Decoding : public testing::TestWithParam<DecodeCase> {};

TEST_P(Utf8Decoding, StepsValidityAndRepair) {
  const DecodeCase& c = GetParam();
  std::vector<char32_t> code_points;
  std::vector<std::size_t> lengths;
  bool all_valid = true;
  std::size_t at = 0;
  for (const Utf8Step& step : decode_all(c.bytes)) {
    code_points.push_back(step.code_point);
    lengths.push_back(step.length);
    // A valid step is exactly the encoding of its code point; an invalid one is U+FFFD.
    std::string encoded;
    append_utf8(encoded, step.code_point);
    if (step.valid) {
      EXPECT_EQ(encoded, c.bytes.substr(at, step.length)) << "at " << at;
    } else {
      EXPECT_EQ(step.code_point, FFFD) << "at " << at;
    }
    all_valid = all_valid && step.valid;
    at += step.length;
  }
  EXPECT_EQ(code_points, c.code_points);
  EXPECT_EQ(lengths, c.lengths);
  EXPECT_EQ(is_valid_utf8(c.bytes), all_valid);
  EXPECT_EQ(all_valid, c.repaired == c.bytes);
  EXPECT_EQ(to_valid_utf8(c.bytes), c.repaired);
  std::string appended = "<";
  append_utf8_replacing_invalid(appended, c.bytes);
  EXPECT_EQ(appended, "<" + c.repaired);
}

const std::string R = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Decoding,
    testing::Values(
        DecodeCase{"Empty", "", {}, {}, ""},
        DecodeCase{"Ascii", "a/1", {'a', '/', '1'}, {1, 1, 1}, "a/1"},
        DecodeCase{"Nul", std::string("\0", 1), {0}, {1}, std::string("\0", 1)},
        DecodeCase{"TwoBytes", "\xC2\x80\xDF\xBF", {0x80, 0x7FF}, {2, 2}, "\xC2\x80\xDF\xBF"},
        DecodeCase{"ThreeBytes",
                   "\xE0\xA0\x80\xEF\xBF\xBF",
                   {0x800, 0xFFFF},
                   {3, 3},
                   "\xE0\xA0\x80\xEF\xBF\xBF"},
        DecodeCase{"AroundSurrogates",
                   "\xED\x9F\xBF\xEE\x80\x80",
                   {0xD7FF, 0xE000},
                   {3, 3},
                   "\xED\x9F\xBF\xEE\x80\x80"},
        DecodeCase{"FourBytes",
                   "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
                   {0x10000, 0x10FFFF},
                   {4, 4},
                   "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
        DecodeCase{"ReplacementItself", R, {FFFD}, {3}, R},
        // Overlong forms: C0 and C1 never lead; E0 and F0 need a high enough second byte.
        DecodeCase{"OverlongTwoBytes", "\xC0\xAF", {FFFD, FFFD}, {1, 1}, R + R},
        DecodeCase{"OverlongC1", "\xC1\xBF", {FFFD, FFFD}, {1, 1}, R + R},
        DecodeCase{"OverlongThreeBytes", "\xE0\x9F\xBF", {FFFD, FFFD, FFFD}, {1, 1, 1}, R + R + R},
        DecodeCase{"OverlongFourBytes",
                   "\xF0\x8F\xBF\xBF",
                   {FFFD, FFFD, FFFD, FFFD},
                   {1, 1, 1, 1},
                   R + R + R + R},
        // Surrogates encoded as UTF-8: ED takes at most 9F.
        DecodeCase{"HighSurrogate", "\xED\xA0\x80", {FFFD, FFFD, FFFD}, {1, 1, 1}, R + R + R},
        DecodeCase{"LowSurrogate", "\xED\xBF\xBF", {FFFD, FFFD, FFFD}, {1, 1, 1}, R + R + R},
        // Above U+10FFFF: F4 takes at most 8F; F5 and up never lead.
        DecodeCase{"AboveUnicodeF4",
                   "\xF4\x90\x80\x80",
                   {FFFD, FFFD, FFFD, FFFD},
                   {1, 1, 1, 1},
                   R + R + R + R},
        DecodeCase{"AboveUnicodeF5",
                   "\xF5\x80\x80\x80",
                   {FFFD, FFFD, FFFD, FFFD},
                   {1, 1, 1, 1},
                   R + R + R + R},
        DecodeCase{"FeFf", "\xFE\xFF", {FFFD, FFFD}, {1, 1}, R + R},
        DecodeCase{"LoneContinuation", "a\x80z", {'a', FFFD, 'z'}, {1, 1, 1}, "a" + R + "z"},
        // A sequence cut short is one error, however much of it there was.
        DecodeCase{"TruncatedTwoAtEnd", "a\xC3", {'a', FFFD}, {1, 1}, "a" + R},
        DecodeCase{"TruncatedThreeAtEnd", "a\xE2\x82", {'a', FFFD}, {1, 2}, "a" + R},
        DecodeCase{"TruncatedFourAtEnd", "\xF0\x9F\x98", {FFFD}, {3}, R},
        DecodeCase{"TruncatedThenAscii", "\xE2\x82z", {FFFD, 'z'}, {2, 1}, R + "z"},
        // The byte that breaks a sequence starts afresh, and may itself begin a valid one.
        DecodeCase{"TruncatedThenValid", "\xF0\x9F\xC3\xA9", {FFFD, 0xE9}, {2, 2}, R + "\xC3\xA9"},
        DecodeCase{"TruncatedTwice", "\xE2\x82\xE2\x82", {FFFD, FFFD}, {2, 2}, R + R}),
    [](const auto& info) { return std::string(info.param.name); });

struct EncodeCase {
  char32_t code_point;
  std::string bytes;
};

class Utf8Encoding : public testing::TestWithParam<EncodeCase> {};

TEST_P(Utf8Encoding, WritesTheShortestFormThatDecodesBack) {
  std::string out = "x";
  append_utf8(out, GetParam().code_point);
  EXPECT_EQ(out, "x" + GetParam().bytes);
  const Utf8Step back = decode_utf8_at(GetParam().bytes, 0);
  EXPECT_TRUE(back.valid);
  EXPECT_EQ(back.code_point, GetParam().code_point);
  EXPECT_EQ(back.length, GetParam().bytes.size());
}

// The edges of each length.
INSTANTIATE_TEST_SUITE_P(
    Edges, Utf8Encoding,
    testing::Values(EncodeCase{0x00, std::string("\0", 1)}, EncodeCase{0x7F, "\x7F"},
                    EncodeCase{0x80, "\xC2\x80"}, EncodeCase{0x7FF, "\xDF\xBF"},
                    EncodeCase{0x800, "\xE0\xA0\x80"}, EncodeCase{0xD7FF, "\xED\x9F\xBF"},
                    EncodeCase{0xE000, "\xEE\x80\x80"}, EncodeCase{0xFFFF, "\xEF\xBF\xBF"},
                    EncodeCase{0x10000, "\xF0\x90\x80\x80"},
                    EncodeCase{0x10FFFF, "\xF4\x8F\xBF\xBF"}));

TEST(Utf8Codec, EveryScalarValueRoundTrips) {
  std::string all;
  std::vector<char32_t> expected;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    append_utf8(all, c);
    expected.push_back(c);
  }
  ASSERT_TRUE(is_valid_utf8(all));
  const auto steps = decode_all(all);
  ASSERT_EQ(steps.size(), expected.size());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    ASSERT_EQ(steps[i].code_point, expected[i]) << i;
  }
}

// Every two-byte string, checked against the rule written out plainly: a string is valid
// exactly when it is ASCII, or one two-byte sequence with a lead C2..DF.
TEST(Utf8Codec, EveryTwoByteStringAgreesWithTheRule) {
  for (unsigned first = 0; first < 256; ++first) {
    for (unsigned second = 0; second < 256; ++second) {
      const std::string bytes{static_cast<char>(first), static_cast<char>(second)};
      const bool ascii = first < 0x80 && second < 0x80;
      const bool pair = first >= 0xC2 && first <= 0xDF && second >= 0x80 && second <= 0xBF;
      ASSERT_EQ(is_valid_utf8(bytes), ascii || pair) << first << " " << second;
    }
  }
}

}  // namespace
}  // namespace tavelmir::util
