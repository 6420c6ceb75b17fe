// The Linux hand-off payload: every byte of every field arrives as sent, and anything that
// is not exactly one payload of this version is refused.
#include "services/handoff_payload_linux.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavelmir::services {
namespace {

using namespace std::string_literals;

// The payload of one field list, written out byte by byte.
std::string bytes_of(std::uint8_t version, std::uint32_t count,
                     const std::vector<std::string>& fields) {
  std::string out = "TVMH";
  // The version goes out as one raw byte, so 1 becomes 0x01 and not the character '1'.
  out.push_back(static_cast<char>(version));
  const auto u32 = [&out](std::uint32_t value) {
    // Least significant byte first, whatever the host's own byte order: 27 goes out as 1b 00 00
    // 00. The cast keeps just the low eight bits of each shifted value.
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(value >> shift));
  };
  // The count is written as given and never checked against the number of fields, so a test can
  // build a payload whose count is wrong.
  u32(count);
  for (const auto& field : fields) {
    u32(static_cast<std::uint32_t>(field.size()));
    out += field;
  }
  return out;
}

// The count is 3 because the working directory travels as the first field, ahead of the two
// arguments. The lengths are 7, 25 (0x19) and 27 (0x1b) bytes. The s suffix on the expected text
// matters: as a plain C string it would end at the first NUL of the count.
TEST(LinuxHandoffPayload, IsTheMagicTheVersionTheCountAndEachFieldWithItsLength) {
  const std::vector<std::string> arguments = {"/usr/bin/tavelmir-desktop",
                                              "tavelmir://open/story?id=42"};
  EXPECT_EQ(encode_linux_handoff_payload("/home/u", arguments),
            "TVMH\x01"
            "\x03\0\0\0"
            "\x07\0\0\0/home/u"
            "\x19\0\0\0/usr/bin/tavelmir-desktop"
            "\x1b\0\0\0tavelmir://open/story?id=42"s);
}

TEST(LinuxHandoffPayload, CarriesEveryFieldExactlyWhateverBytesItHolds) {
  // An empty field still takes its four length bytes, so its place in the list is kept. The
  // 70000-byte argument needs more than 16 bits of length: 0x11170 is sent as 70 11 01 00.
  const struct {
    std::string name;
    std::string directory;
    std::vector<std::string> arguments;
  } cases[] = {
      {"bars in the directory and an argument", "/w|x", {"/bin/app", "tavelmir://a|b"}},
      {"empty fields, also the last", "", {"", "/bin/app", ""}},
      {"only the directory", "/w", {}},
      {"NUL bytes", "/w\0x"s, {"a\0b"s}},
      {"the old separator and NUL at the ends", "|", {"|", "\0"s}},
      {"a long argument", "/w", {std::string(70000, 'x')}},
      {"multibyte UTF-8", "/h\xC3\xA9", {"\xF0\x9F\x98\x80"}},
  };
  for (const auto& c : cases) {
    const auto decoded =
        decode_linux_handoff_payload(encode_linux_handoff_payload(c.directory, c.arguments));
    ASSERT_TRUE(decoded) << c.name;
    EXPECT_EQ(decoded->working_directory, c.directory) << c.name;
    EXPECT_EQ(decoded->arguments, c.arguments) << c.name;
  }
}

TEST(LinuxHandoffPayload, InvalidUtf8IsReplacedFieldByField) {
  // Here 0xff can occur nowhere in UTF-8 and 0xc3 is a lead byte with nothing after it. Each
  // becomes U+FFFD (EF BF BD) in its own field, and the payload is still accepted.
  const auto decoded = decode_linux_handoff_payload(bytes_of(1, 2, {"/w\xff", "\xc3"}));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->working_directory, "/w\xEF\xBF\xBD");
  EXPECT_EQ(decoded->arguments, std::vector<std::string>{"\xEF\xBF\xBD"});
}

TEST(LinuxHandoffPayload, AnythingButOnePayloadOfThisVersionIsRefused) {
  // The sample is 27 bytes: a header of 9 (magic 4, version 1, count 4), then 4 + 2 for "/w" and 4
  // + 8 for "/bin/app". The cases below cut it by these offsets.
  const std::string good = bytes_of(1, 2, {"/w", "/bin/app"});
  // The untouched sample must decode first, or the refusals below would prove nothing about the
  // change each case makes.
  ASSERT_TRUE(decode_linux_handoff_payload(good));
  // A count of 0 is refused since even the smallest payload carries the directory. Dropping 12
  // bytes from the sample leaves 15, the header and "/w", so the case can put a length of
  // 0x7fffffff before the same eight bytes.
  const struct {
    std::string name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"the Windows form", "/w|/bin/app\0"s},
      {"another magic", "TVMX" + good.substr(4)},
      {"a later version", bytes_of(2, 2, {"/w", "/bin/app"})},
      {"version 0", bytes_of(0, 2, {"/w", "/bin/app"})},
      {"header cut short", good.substr(0, 7)},
      {"no field at all", bytes_of(1, 0, {})},
      {"more fields counted than sent", bytes_of(1, 3, {"/w", "/bin/app"})},
      {"fewer fields counted than sent", bytes_of(1, 1, {"/w", "/bin/app"})},
      {"a count no payload of this size can hold", bytes_of(1, 0xFFFFFFFF, {"/w"})},
      {"last field cut short", good.substr(0, good.size() - 1)},
      {"a length past the end", good.substr(0, good.size() - 12) + "\xff\xff\xff\x7f/bin/app"},
      {"a byte after the last field", good + "x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode_linux_handoff_payload(c.bytes), std::nullopt) << c.name;
  }
}

}  // namespace
}  // namespace tavelmir::services
