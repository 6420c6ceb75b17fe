/*
 * Checks the bar-separated hand-off payload: the directory, then the arguments, each after a bar,
 * with one NUL at the end. Decoding reads up to the first NUL, or to the end if there is none,
 * splits at the bars and replaces invalid UTF-8. Bars are not escaped, so an argument that
 * contains one arrives as several.
 */
#include "services/hand_off_payload.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavelmir::services {
namespace {

using namespace std::string_literals;

TEST(HandOffPayload, EncodesDirectoryArgumentsAndOneNul) {
  const std::vector<std::string> arguments = {R"(C:\Apps\tavelmir-desktop.exe)",
                                              "tavelmir://open/story?id=42"};
  const std::string payload = encode_hand_off_payload(R"(C:\Work)", arguments);
  EXPECT_EQ(payload, R"(C:\Work|C:\Apps\tavelmir-desktop.exe|tavelmir://open/story?id=42)"s + '\0');
  // 7 + 1 + 28 + 1 + 27 + 1: the directory, a bar, the program path, a bar, the link and the NUL.
  EXPECT_EQ(payload.size(), 65u);
}

TEST(HandOffPayload, EncodesEmptyDirectoryAndNoArguments) {
  EXPECT_EQ(encode_hand_off_payload("", {}), "\0"s);
  const std::vector<std::string> one = {"/usr/bin/tavelmir-desktop"};
  // The leading bar keeps the empty directory in its place, so the program path is not taken for
  // it.
  EXPECT_EQ(encode_hand_off_payload("", one), "|/usr/bin/tavelmir-desktop\0"s);
}

TEST(HandOffPayload, DecodesAsTheListenerReadsIt) {
  struct Case {
    std::string name;
    std::string bytes;
    HandOff expected;
  };
  // No input here is refused; empty text gives an empty directory and no arguments. Overlong and
  // surrogate forms yield one replacement character per byte, so two bytes give two and three give
  // three.
  const Case cases[] = {
      {"round trip",
       "/home/u|/bin/app|tavelmir://open/story?id=42\0"s,
       {"/home/u", {"/bin/app", "tavelmir://open/story?id=42"}}},
      {"bytes after the NUL are ignored", "/w|/bin/app\0|ignored|more"s, {"/w", {"/bin/app"}}},
      {"no NUL: taken whole", "/w|/bin/app", {"/w", {"/bin/app"}}},
      {"no bar: no arguments", "/w\0"s, {"/w", {}}},
      {"bar inside an argument splits it", "/w|/bin/app|a|b\0"s, {"/w", {"/bin/app", "a", "b"}}},
      {"trailing bar: empty last argument", "/w|/bin/app|\0"s, {"/w", {"/bin/app", ""}}},
      {"empty text", ""s, {"", {}}},
      {"only a NUL", "\0"s, {"", {}}},
      {"empty directory", "|/bin/app\0"s, {"", {"/bin/app"}}},
      {"invalid UTF-8 replaced", "/w\xff|/bin/\xc3\0"s, {"/w\xEF\xBF\xBD", {"/bin/\xEF\xBF\xBD"}}},
      {"overlong and surrogate forms replaced",
       "\xc0\xaf|\xed\xa0\x80\0"s,
       {"\xEF\xBF\xBD\xEF\xBF\xBD", {"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}}},
      {"valid multibyte kept",
       "/h\xC3\xA9|\xF0\x9F\x98\x80\0"s,
       {"/h\xC3\xA9", {"\xF0\x9F\x98\x80"}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode_hand_off_payload(c.bytes), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace tavelmir::services
