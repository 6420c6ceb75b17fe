// The bytes a later launch of the Linux edition sends to the running instance, and the one
// byte it gets back. Every field carries its own length, so a working directory or an
// argument may hold any byte ("|" included), and the version in front makes a change of
// the layout a refusal instead of a misreading.
//
// Layout (integers are 32-bit, little-endian):
//   "TVMH"  version (one byte, 1)  field count N (at least 1)
//   N times: length  bytes
// Field 1 is the working directory, the others are the arguments, program path first.
// Nothing follows the last field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "services/handoff_payload.h"

namespace tavelmir::services {

inline constexpr std::string_view LINUX_HAND_OFF_MAGIC = "TVMH";
inline constexpr std::uint8_t LINUX_HAND_OFF_VERSION = 1;
// The running instance reads no more than this; a longer payload is refused unread.
inline constexpr std::size_t MAX_LINUX_HAND_OFF_SIZE = std::size_t{1} << 20;

// What the running instance answers once it has read a whole payload.
enum class HandOffAnswer : std::uint8_t {
  Taken = 1,         // the hand-off chain has run
  ShuttingDown = 2,  // the instance is ending; the launch may become the first instance
  Unreadable = 3,    // not a payload of this version, or too long
  Busy = 4,          // too many launches at once: this one was let go unread
};

std::string encode_linux_handoff_payload(std::string_view working_directory,
                                         std::span<const std::string> arguments);

// The hand-off in a payload of this version, each field decoded as UTF-8 with U+FFFD for
// every invalid sequence; nullopt for anything else: another magic or version, a field
// count or length that runs past the end, bytes after the last field, no fields at all.
std::optional<Handoff> decode_linux_handoff_payload(std::string_view bytes);

}  // namespace tavelmir::services
