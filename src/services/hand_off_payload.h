// The bytes a later launch hands to the running instance: the working directory and
// every argument, separated by "|", then one NUL. Nothing is quoted or escaped.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavelmir::services {

struct HandOff {
  std::string working_directory;
  std::vector<std::string> arguments;  // program path first
  // The launcher's activation token for bringing the window forward; empty when there is
  // none. Only the Linux payload carries one; its initialiser lets a HandOff be written
  // with the first two fields alone.
  std::string activation_token = {};
  friend bool operator==(const HandOff&, const HandOff&) = default;
};

// working_directory + "|" + arguments joined by "|" + NUL.
std::string encode_hand_off_payload(std::string_view working_directory,
                                    std::span<const std::string> arguments);

// Reads up to the first NUL (or all bytes without one), decodes UTF-8 with U+FFFD for
// every invalid sequence and splits at every "|": first piece the working directory,
// the rest the arguments.
HandOff decode_hand_off_payload(std::string_view bytes);

}  // namespace tavelmir::services
