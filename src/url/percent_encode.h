// Percent-encoding and -decoding with the URL Standard's percent-encode sets.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavelmir::url::detail {

// Each set is one bit; a byte belongs to a set when its bit is on in ENCODE_SETS.
// Every byte >= 0x80 is in every set, so encoding valid UTF-8 byte by byte equals
// UTF-8 percent-encoding it code point by code point.
enum EncodeSet : std::uint8_t {
  C0_CONTROL_SET = 1 << 0,
  FRAGMENT_SET = 1 << 1,
  QUERY_SET = 1 << 2,
  SPECIAL_QUERY_SET = 1 << 3,
  PATH_SET = 1 << 4,
  USERINFO_SET = 1 << 5,
  COMPONENT_SET = 1 << 6,
  FORM_URLENCODED_SET = 1 << 7,
};

namespace encode_table {
constexpr std::array<std::uint8_t, 256> build() {
  std::array<std::uint8_t, 256> table{};
  auto add = [&table](std::string_view chars, std::uint8_t sets) {
    for (char c : chars) table[static_cast<unsigned char>(c)] |= sets;
  };
  constexpr std::uint8_t FROM_C0 = 0xFF;  // every set contains the C0 control set
  for (unsigned c = 0; c < 0x20; ++c) table[c] |= FROM_C0;
  for (unsigned c = 0x7F; c < 0x100; ++c) table[c] |= FROM_C0;
  constexpr std::uint8_t FROM_FRAGMENT =
      FRAGMENT_SET | PATH_SET | USERINFO_SET | COMPONENT_SET | FORM_URLENCODED_SET;
  constexpr std::uint8_t FROM_QUERY =
      QUERY_SET | SPECIAL_QUERY_SET | PATH_SET | USERINFO_SET | COMPONENT_SET | FORM_URLENCODED_SET;
  constexpr std::uint8_t FROM_PATH = PATH_SET | USERINFO_SET | COMPONENT_SET | FORM_URLENCODED_SET;
  constexpr std::uint8_t FROM_USERINFO = USERINFO_SET | COMPONENT_SET | FORM_URLENCODED_SET;
  constexpr std::uint8_t FROM_COMPONENT = COMPONENT_SET | FORM_URLENCODED_SET;
  add(" \"<>`", FROM_FRAGMENT);
  add(" \"#<>", FROM_QUERY);
  add("'", SPECIAL_QUERY_SET);
  add("?^`{}", FROM_PATH);
  add("/:;=@[\\]^|", FROM_USERINFO);
  add("$%&+,", FROM_COMPONENT);
  add("!'()~", FORM_URLENCODED_SET);
  return table;
}
}  // namespace encode_table

inline constexpr std::array<std::uint8_t, 256> ENCODE_SETS = encode_table::build();

constexpr bool in_encode_set(unsigned char byte, EncodeSet set) noexcept {
  return (ENCODE_SETS[byte] & set) != 0;
}

constexpr bool is_hex_digit(char c) noexcept {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

constexpr unsigned hex_value(char c) noexcept {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  return static_cast<unsigned>(c - 'A' + 10);
}

// Appends "%XX" with upper-case hex digits.
void append_percent_byte(std::string& out, unsigned char byte);

// Appends `bytes`, percent-encoding those in `set`; with `space_as_plus`, a space becomes "+".
void append_percent_encoded(std::string& out, std::string_view bytes, EncodeSet set,
                            bool space_as_plus = false);

// Appends the percent-decoding of `bytes`: "%" and two hex digits become that byte;
// anything else is copied.
void append_percent_decoded(std::string& out, std::string_view bytes);

}  // namespace tavelmir::url::detail
