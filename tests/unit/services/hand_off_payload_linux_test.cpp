// The Linux hand-off payload: every byte of every field arrives as sent, the launcher's
// activation token only when it is one, and anything that is not exactly one payload of
// version 2 (or 1, from before the token) is refused.
#include "services/hand_off_payload_linux.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavelmir::services {
namespace {

using namespace std::string_literals;

// Least significant byte first: 25 (0x19) becomes 19 00 00 00. The cast keeps the low eight bits
// of the shifted value.
void append_u32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(value >> shift));
}

// The payload of one field list, written out byte by byte: version 1 has no token,
// later versions have `token` with its length in front.
std::string bytes_of(std::uint8_t version, std::uint32_t count,
                     const std::vector<std::string>& fields, const std::string& token = "") {
  // The count is passed separately from the fields, so a test can write a payload whose count is
  // wrong.
  std::string out = "TVMH";
  out.push_back(static_cast<char>(version));
  const auto u32 = [&out](std::uint32_t value) { append_u32(out, value); };
  // Versions 0 and 3 get a token too, so such a payload differs from a valid one in its version
  // byte alone.
  if (version != 1) {
    u32(static_cast<std::uint32_t>(token.size()));
    out += token;
  }
  u32(count);
  for (const auto& field : fields) {
    u32(static_cast<std::uint32_t>(field.size()));
    out += field;
  }
  return out;
}

// The count includes the directory, so two arguments give 3. The lengths are in bytes: 0x19 is 25
// for the program path and 0x1b is 27 for the link. The s suffix applies to the joined literal and
// keeps its NUL bytes, at which a plain C string would end.
TEST(LinuxHandOffPayload, IsTheMagicTheVersionTheTokenTheCountAndEachFieldWithItsLength) {
  const std::vector<std::string> arguments = {"/usr/bin/tavelmir-desktop",
                                              "tavelmir://open/story?id=42"};
  EXPECT_EQ(encode_linux_hand_off_payload("/home/u", arguments, "tok-1"),
            "TVMH\x02"
            "\x05\0\0\0tok-1"
            "\x03\0\0\0"
            "\x07\0\0\0/home/u"
            "\x19\0\0\0/usr/bin/tavelmir-desktop"
            "\x1b\0\0\0tavelmir://open/story?id=42"s);
  // Without a token its length is 0.
  EXPECT_EQ(encode_linux_hand_off_payload("/w", {}), "TVMH\x02\0\0\0\0\x01\0\0\0\x02\0\0\0/w"s);
}

TEST(LinuxHandOffPayload, CarriesALaunchersTokenAndDropsAnythingElse) {
  const std::vector<std::string> arguments = {"/bin/app", "tavelmir://open/story?id=1"};
  const std::string longest(MAX_ACTIVATION_TOKEN_SIZE, 'k');
  // An empty "received" means that the token was dropped while the rest of the hand-off still
  // arrived. Kept tokens consist of printable ASCII without spaces and are at most
  // MAX_ACTIVATION_TOKEN_SIZE bytes long.
  const struct {
    std::string name;
    std::string sent;
    std::string received;
  } cases[] = {
      {"none", "", ""},
      {"a Wayland token", "a3c1e0f2-7d4b-4c55-9f0e-2b8d9e6a1c77",
       "a3c1e0f2-7d4b-4c55-9f0e-2b8d9e6a1c77"},
      {"an X11 startup id", "xdg-open-1234-host-tavelmir_TIME5678",
       "xdg-open-1234-host-tavelmir_TIME5678"},
      {"the longest kept", longest, longest},
      {"one byte too long", longest + "k", ""},
      {"a space", "tok en", ""},
      {"a newline", "tok\n", ""},
      {"a NUL byte", "tok\0x"s, ""},
      {"DEL", "tok\x7f", ""},
      {"not ASCII", "t\xC3\xA9k", ""},
  };
  for (const auto& c : cases) {
    // However the token was sent (by this encoder or written out by hand), the link counts.
    for (const auto& bytes : {encode_linux_hand_off_payload("/w", arguments, c.sent),
                              bytes_of(2, 3, {"/w", arguments[0], arguments[1]}, c.sent)}) {
      // The payload written by hand skips whatever the encoder does to a token, so it shows that
      // the decoder drops a bad one by itself.
      const auto decoded = decode_linux_hand_off_payload(bytes);
      ASSERT_TRUE(decoded) << c.name;
      EXPECT_EQ(decoded->activation_token, c.received) << c.name;
      EXPECT_EQ(decoded->working_directory, "/w") << c.name;
      EXPECT_EQ(decoded->arguments, arguments) << c.name;
    }
  }
}

TEST(LinuxHandOffPayload, AVersion1PayloadIsReadWithoutAToken) {
  // What a launch of the program from before the token sends.
  const auto decoded = decode_linux_hand_off_payload(
      bytes_of(1, 3, {"/w", "/bin/app", "tavelmir://open/story?id=7"}));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->working_directory, "/w");
  EXPECT_EQ(decoded->arguments,
            (std::vector<std::string>{"/bin/app", "tavelmir://open/story?id=7"}));
  // To the caller, a payload without a token looks the same as one whose token is empty.
  EXPECT_EQ(decoded->activation_token, "");
}

TEST(LinuxHandOffPayload, CarriesEveryFieldExactlyWhateverBytesItHolds) {
  // Lengths mark where a field ends, so bars and NULs are ordinary bytes and empty fields survive,
  // even in last place. The 70000-byte argument needs more than 16 bits of length: 70000 is
  // 0x11170, sent as 70 11 01 00.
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
        decode_linux_hand_off_payload(encode_linux_hand_off_payload(c.directory, c.arguments));
    ASSERT_TRUE(decoded) << c.name;
    EXPECT_EQ(decoded->working_directory, c.directory) << c.name;
    EXPECT_EQ(decoded->arguments, c.arguments) << c.name;
  }
}

TEST(LinuxHandOffPayload, InvalidUtf8IsReplacedFieldByField) {
  // The length in front of a field counts the bytes sent, not the repaired text: the directory
  // arrives as 3 bytes and becomes 5. The lone lead byte C3 ends its field and gives one
  // replacement character.
  const auto decoded = decode_linux_hand_off_payload(bytes_of(1, 2, {"/w\xff", "\xc3"}));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->working_directory, "/w\xEF\xBF\xBD");
  EXPECT_EQ(decoded->arguments, std::vector<std::string>{"\xEF\xBF\xBD"});
}

TEST(LinuxHandOffPayload, AnythingButOnePayloadOfThisVersionIsRefused) {
  // The 34 bytes cases below are cut from: magic at 0, version at 4, token length at 5, token at
  // 9, count at 12, the directory's length at 16 and text at 20, the argument's length at 22 and
  // text at 26.
  const std::string good = bytes_of(2, 2, {"/w", "/bin/app"}, "tok");
  // The altered copies below prove something only if the payload they come from is accepted.
  ASSERT_TRUE(decode_linux_hand_off_payload(good));
  // Version 2 read as version 1 (the token's length taken for the count) is no payload.
  const std::string relabelled = "TVMH\x01" + good.substr(5);
  // In the relabelled payload the token length 3 is read as the count, and "tok" with the next
  // byte 02 as a field length of 0x026B6F74, far past the end. The token of length 10 has 7 bytes
  // left after its length. A count of 0xFFFFFFFF cannot fit, as a field takes at least the four
  // bytes of its length. Cutting 12 bytes off the end removes the last field with its length, so
  // that a false length can be put in front of the same text.
  const struct {
    std::string name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"the Windows form", "/w|/bin/app\0"s},
      {"another magic", "TVMX" + good.substr(4)},
      {"a later version", bytes_of(3, 2, {"/w", "/bin/app"}, "tok")},
      {"version 0", bytes_of(0, 2, {"/w", "/bin/app"}, "tok")},
      {"version 2 labelled 1", relabelled},
      {"header cut short", good.substr(0, 7)},
      {"the token's length cut short", good.substr(0, 8)},
      {"a token length past the end", "TVMH\x02\xff\xff\xff\x7f" + good.substr(9)},
      {"a token running into the count", "TVMH\x02\x0a\0\0\0tok\x02\0\0\0"s},
      {"no field at all", bytes_of(2, 0, {}, "tok")},
      {"no field, version 1", bytes_of(1, 0, {})},
      {"more fields counted than sent", bytes_of(2, 3, {"/w", "/bin/app"})},
      {"fewer fields counted than sent", bytes_of(2, 1, {"/w", "/bin/app"})},
      {"a count no payload of this size can hold", bytes_of(2, 0xFFFFFFFF, {"/w"})},
      {"last field cut short", good.substr(0, good.size() - 1)},
      {"a length past the end", good.substr(0, good.size() - 12) + "\xff\xff\xff\x7f/bin/app"},
      {"a byte after the last field", good + "x"},
  };
  for (const auto& c : cases) {
    // Refusal is total: the fields read before the error are not handed on.
    EXPECT_EQ(decode_linux_hand_off_payload(c.bytes), std::nullopt) << c.name;
  }
}

}  // namespace
}  // namespace tavelmir::services
