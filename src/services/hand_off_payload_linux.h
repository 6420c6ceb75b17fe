// The bytes a later launch of the Linux edition sends to the running instance, and the one
// byte it gets back. Every field carries its own length, so a working directory or an
// argument may hold any byte ("|" included), and the version in front makes a change of
// the layout a refusal instead of a misreading.
//
// Layout (integers are 32-bit, little-endian):
//   "TVMH"  version (one byte, 2)  token length  token bytes  field count N (at least 1)
//   N times: length  bytes
// The token is the activation token the launcher gave the later launch (empty when it gave
// none); the running instance shows its window with it, so that the system lets the window
// come forward. Field 1 is the working directory, the others are the arguments, program
// path first. Nothing follows the last field. Version 1 is the same without the token.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "services/hand_off_payload.h"

namespace tavelmir::services {

inline constexpr std::string_view LINUX_HAND_OFF_MAGIC = "TVMH";
inline constexpr std::uint8_t LINUX_HAND_OFF_VERSION = 2;
// The version before the token, still read: a launch of the program before an update may
// hand over to an instance started after it.
inline constexpr std::uint8_t LINUX_HAND_OFF_VERSION_WITHOUT_TOKEN = 1;
// A token is kept only when it is 1 to this many printable ASCII characters without spaces
// (what launchers hand out); any other token is dropped, and the rest of the payload counts.
inline constexpr std::size_t MAX_ACTIVATION_TOKEN_SIZE = 1024;
// The running instance reads no more than this; a longer payload is refused unread.
inline constexpr std::size_t MAX_LINUX_HAND_OFF_SIZE = std::size_t{1} << 20;

// What the running instance answers once it has read a whole payload.
enum class HandOffAnswer : std::uint8_t {
  Taken = 1,         // the hand-off chain has run
  ShuttingDown = 2,  // the instance is ending; the launch may become the first instance
  Unreadable = 3,    // not a payload of this version, or too long
  Busy = 4,          // too many launches at once: this one was let go unread
};

// A token that is not kept (see above) is sent empty.
std::string encode_linux_hand_off_payload(std::string_view working_directory,
                                          std::span<const std::string> arguments,
                                          std::string_view activation_token = {});

// Whether a launcher's activation token is one the payload carries.
bool is_usable_activation_token(std::string_view token);

// The hand-off in a payload of version 2 or 1, each field decoded as UTF-8 with U+FFFD for
// every invalid sequence, the token only when usable; nullopt for anything else: another
// magic or version, a token, field count or length that runs past the end, bytes after the
// last field, no fields at all.
std::optional<HandOff> decode_linux_hand_off_payload(std::string_view bytes);

}  // namespace tavelmir::services
