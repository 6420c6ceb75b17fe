/*
 * Checks the Windows text helpers of tavelmir::util: conversion between UTF-8 and UTF-16,
 * detection of ill-formed UTF-16, and the text made for system error codes and HRESULTs. The
 * conversion and validity tests run from tables of cases, and a round trip over one long generated
 * string ties the two converters together. The expected strings rely on wchar_t being a 16-bit
 * UTF-16 unit, as it is on Windows.
 */
#include <gtest/gtest.h>

#include <string>

#include "util/text_win.h"

namespace tavelmir::util {
namespace {

// The name becomes part of the GoogleTest test name, so it must be unique in its table and hold
// only letters, digits and underscores. Text with a NUL inside needs an explicit length, or
// construction from the literal would stop at the NUL.
struct Utf8Case {
  const char* name;
  std::string utf8;
  std::wstring utf16;
};

class Utf8ToUtf16 : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8ToUtf16, DecodesWithReplacement) {
  EXPECT_EQ(to_utf16(GetParam().utf8), GetParam().utf16);
}

// Ill-formed input gives one U+FFFD per maximal subpart, as the Encoding Standard decodes.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8ToUtf16,
    testing::Values(Utf8Case{"Empty", "", L""},
                    Utf8Case{"Ascii", "https://tavelmir.app/story/42",
                             L"https://tavelmir.app/story/42"},
                    Utf8Case{"TwoThreeFourBytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
                             L"\u00E9\u20AC\U0001F600"},
                    Utf8Case{"LargestCodePoint", "\xF4\x8F\xBF\xBF", L"\U0010FFFF"},
                    Utf8Case{"LoneContinuation", "a\x80z", L"a\uFFFDz"},
                    Utf8Case{"TruncatedAtEnd", "a\xE2\x82", L"a\uFFFD"},
                    Utf8Case{"TruncatedThenAscii", "\xE2\x82z", L"\uFFFDz"},
                    Utf8Case{"OverlongTwoByte", "\xC0\xAF", L"\uFFFD\uFFFD"},
                    Utf8Case{"OverlongThreeByte", "\xE0\x80\xAF", L"\uFFFD\uFFFD\uFFFD"},
                    Utf8Case{"EncodedSurrogate", "\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},
                    Utf8Case{"AboveUnicode", "\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
                    Utf8Case{"InvalidLeadBytes", "\xF5\xFF", L"\uFFFD\uFFFD"},
                    Utf8Case{"EmbeddedNul", std::string("a\0b", 3), std::wstring(L"a\0b", 3)}),
    [](const auto& info) { return std::string(info.param.name); });

// Unpaired surrogates are written as \x escapes because C++ does not accept a surrogate as a
// universal character name.
struct Utf16Case {
  const char* name;
  std::wstring utf16;
  std::string utf8;
};

class Utf16ToUtf8 : public testing::TestWithParam<Utf16Case> {};

// An unpaired surrogate becomes the bytes EF BF BD, which encode U+FFFD, so a swapped pair gives
// six bytes.
TEST_P(Utf16ToUtf8, EncodesWithReplacement) {
  EXPECT_EQ(to_utf8(GetParam().utf16), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf16ToUtf8,
    testing::Values(Utf16Case{"Empty", L"", ""},
                    Utf16Case{"Bmp", L"C:\\Users\\J\u00F6rg", "C:\\Users\\J\xC3\xB6rg"},
                    Utf16Case{"SurrogatePair", L"\U0001F600", "\xF0\x9F\x98\x80"},
                    Utf16Case{"LoneHighAtEnd", std::wstring(L"a\xD83D", 2), "a\xEF\xBF\xBD"},
                    Utf16Case{"LoneHighBeforeText", std::wstring(L"\xD83Dz", 2), "\xEF\xBF\xBDz"},
                    Utf16Case{"LoneLow", std::wstring(L"\xDE00", 1), "\xEF\xBF\xBD"},
                    Utf16Case{"SwappedPair", std::wstring(L"\xDE00\xD83D", 2),
                              "\xEF\xBF\xBD\xEF\xBF\xBD"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Utf16RoundTrip, EveryScalarValueSurvives) {
  std::wstring all;
  // Takes each value from 1 up to 0x800 and then every 97th, which still reaches the three-byte
  // and four-byte forms.
  for (char32_t c = 1; c <= 0x10FFFF; c += (c < 0x800 ? 1 : 97)) {
    // A surrogate code point is not a scalar value; unpaired in the string it would come back as
    // U+FFFD and break the comparison.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (c < 0x10000) {
      all.push_back(static_cast<wchar_t>(c));
    } else {
      // For U+1F600 the offset is 0xF600: its upper ten bits, 0x3D, give 0xD83D and its lower ten,
      // 0x200, give 0xDE00.
      all.push_back(static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)));
      all.push_back(static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
  }
  EXPECT_EQ(to_utf16(to_utf8(all)), all);
}

struct ValidityCase {
  const char* name;
  std::wstring utf16;
  bool valid;
};

class Utf16Validity : public testing::TestWithParam<ValidityCase> {};

TEST_P(Utf16Validity, RejectsOnlyUnpairedSurrogates) {
  EXPECT_EQ(is_valid_utf16(GetParam().utf16), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf16Validity,
    testing::Values(ValidityCase{"Empty", L"", true},
                    ValidityCase{"Bmp", L"C:\\Users\\J\u00F6rg", true},
                    ValidityCase{"SurrogatePair", L"a\U0001F600z", true},
                    ValidityCase{"PairAtTheEnd", L"\U0010FFFF", true},
                    ValidityCase{"LoneHighAtEnd", std::wstring(L"a\xD83D", 2), false},
                    ValidityCase{"LoneHighBeforeText", std::wstring(L"\xD83Dz", 2), false},
                    ValidityCase{"TwoHighs", std::wstring(L"\xD83D\xD83D", 2), false},
                    ValidityCase{"LoneLow", std::wstring(L"a\xDE00", 2), false},
                    ValidityCase{"SwappedPair", std::wstring(L"\xDE00\xD83D", 2), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OsErrorText, IsTheSystemsDescriptionFollowedByTheNumber) {
  const std::string text = os_error_text(ERROR_FILE_NOT_FOUND);
  const std::string number = " (os error 2)";
  // Ends the test if nothing precedes the number, since the index used for the last character
  // would otherwise wrap below zero.
  ASSERT_GT(text.size(), number.size()) << text;
  EXPECT_TRUE(text.ends_with(number)) << text;
  // The line break and spaces that end the system's message are gone.
  const char last = text[text.size() - number.size() - 1];
  EXPECT_NE(last, '\n') << text;
  EXPECT_NE(last, '\r') << text;
  EXPECT_NE(last, ' ') << text;
  EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
}

TEST(OsErrorText, IsOnlyTheNumberForACodeTheSystemDoesNotDescribe) {
  EXPECT_EQ(os_error_text(0x3FFFFFF0), "os error 1073741808");
}

TEST(HresultText, IsEightHexadecimalDigits) {
  EXPECT_EQ(hresult_text(E_FAIL), "0x80004005");
  // HRESULT_FROM_WIN32 puts the failure bit and facility 7 around the code 2, hence 0x80070002.
  // HRESULT is signed, so this value is negative and its bits are what must be printed.
  EXPECT_EQ(hresult_text(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)), "0x80070002");
  EXPECT_EQ(hresult_text(S_OK), "0x00000000");
  EXPECT_EQ(hresult_text(static_cast<HRESULT>(0x0000ABCD)), "0x0000ABCD");
}

}  // namespace
}  // namespace tavelmir::util
