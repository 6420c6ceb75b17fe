/*
 * Writes and reads the length-prefixed hand-off message. The encoder and decoder walk the same
 * field order, so a layout change has to be made in both. The decoder consumes its view from the
 * front, checking each length against what is left before it cuts a field, and gives up on the
 * first mismatch.
 */
#include "services/hand_off_payload_linux.h"

#include <algorithm>
#include <limits>

#include "util/utf8.h"

namespace tavelmir::services {
namespace {

constexpr std::size_t HEADER_SIZE = 4 + 1 + 4;

void append_u32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(value >> shift));
}

void append_field(std::string& out, std::string_view field) {
  // A field longer than 4 GiB cannot be sent; it never is, the receiver reads 1 MiB at most.
  const auto length = static_cast<std::uint32_t>(
      std::min<std::size_t>(field.size(), std::numeric_limits<std::uint32_t>::max()));
  append_u32(out, length);
  out.append(field.substr(0, length));
}

// Reads a 32-bit little-endian number and drops it from the front of `bytes`.
std::optional<std::uint32_t> take_u32(std::string_view& bytes) {
  if (bytes.size() < 4) return std::nullopt;
  std::uint32_t value = 0;
  // Goes from the highest byte down: 01 02 00 00 gives 2 * 256 + 1 = 513. The cast keeps a byte of
  // 0x80 or more from being sign-extended over the higher bits.
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  bytes.remove_prefix(4);
  return value;
}

}  // namespace

bool is_usable_activation_token(std::string_view token) {
  // Bytes from 0x80 up fail whether char is signed (negative, so below the space) or unsigned
  // (above 0x7f).
  return !token.empty() && token.size() <= MAX_ACTIVATION_TOKEN_SIZE &&
         std::ranges::all_of(token, [](char c) { return c > ' ' && c < '\x7f'; });
}

std::string encode_linux_hand_off_payload(std::string_view working_directory,
                                          std::span<const std::string> arguments,
                                          std::string_view activation_token) {
  if (!is_usable_activation_token(activation_token)) activation_token = {};
  // The two extra fours are the field count and the working directory's length. With no token,
  // "/a" and one argument "x": 9 + 4 + 0 + 4 + 2 = 19, plus 5 makes 24 bytes.
  std::size_t size = HEADER_SIZE + 4 + activation_token.size() + 4 + working_directory.size();
  for (const auto& argument : arguments) size += 4 + argument.size();
  std::string payload;
  payload.reserve(size);
  payload.append(LINUX_HAND_OFF_MAGIC);
  payload.push_back(static_cast<char>(LINUX_HAND_OFF_VERSION));
  append_field(payload, activation_token);
  append_u32(payload, static_cast<std::uint32_t>(1 + arguments.size()));
  append_field(payload, working_directory);
  for (const auto& argument : arguments) append_field(payload, argument);
  return payload;
}

std::optional<HandOff> decode_linux_hand_off_payload(std::string_view bytes) {
  if (!bytes.starts_with(LINUX_HAND_OFF_MAGIC)) return std::nullopt;
  bytes.remove_prefix(LINUX_HAND_OFF_MAGIC.size());
  if (bytes.empty()) return std::nullopt;
  const auto version = static_cast<std::uint8_t>(bytes.front());
  if (version != LINUX_HAND_OFF_VERSION && version != LINUX_HAND_OFF_VERSION_WITHOUT_TOKEN) {
    return std::nullopt;
  }
  bytes.remove_prefix(1);
  // Stays empty for a version 1 payload, which then yields no activation token.
  std::string_view token;
  if (version == LINUX_HAND_OFF_VERSION) {
    const auto length = take_u32(bytes);
    if (!length || *length > bytes.size()) return std::nullopt;
    token = bytes.substr(0, *length);
    bytes.remove_prefix(*length);
  }
  // The count's own bytes are gone before the check below: with 12 bytes left, a count of 3 passes
  // and 4 is refused.
  const auto count = take_u32(bytes);
  // Every field takes at least its four length bytes: a count beyond that is a lie, and
  // nothing is reserved for it.
  if (!count || *count == 0 || *count > bytes.size() / 4) return std::nullopt;

  HandOff hand_off;
  if (is_usable_activation_token(token)) hand_off.activation_token = token;
  // The count includes the working directory and is at least 1 here, so the subtraction cannot
  // wrap.
  hand_off.arguments.reserve(*count - 1);
  for (std::uint32_t i = 0; i < *count; ++i) {
    const auto length = take_u32(bytes);
    if (!length || *length > bytes.size()) return std::nullopt;
    // Replacement can change the size (a lone 0xFF becomes three bytes), so the view advances by
    // the transmitted length, not by the field's size.
    std::string field = util::to_valid_utf8(bytes.substr(0, *length));
    bytes.remove_prefix(*length);
    if (i == 0) {
      hand_off.working_directory = std::move(field);
    } else {
      hand_off.arguments.push_back(std::move(field));
    }
  }
  if (!bytes.empty()) return std::nullopt;
  return hand_off;
}

}  // namespace tavelmir::services
