/*
 * Joins a working directory and arguments into one bar-separated string and splits such a string
 * again. With no escaping, only fields free of "|" and NUL survive the round trip: an argument
 * "a|b" comes back as "a" and "b".
 */
#include "services/hand_off_payload.h"

#include "util/utf8.h"

namespace tavelmir::services {

std::string encode_hand_off_payload(std::string_view working_directory,
                                    std::span<const std::string> arguments) {
  std::string payload(working_directory);
  for (const auto& argument : arguments) {
    payload += '|';
    payload += argument;
  }
  payload += '\0';
  return payload;
}

HandOff decode_hand_off_payload(std::string_view bytes) {
  const std::size_t nul = bytes.find('\0');
  if (nul != std::string_view::npos) bytes = bytes.substr(0, nul);
  const std::string text = util::to_valid_utf8(bytes);
  HandOff hand_off;
  std::size_t start = 0;
  std::size_t bar = text.find('|');
  // Without a bar this takes the whole text, and the arguments stay empty.
  hand_off.working_directory = text.substr(0, bar);
  while (bar != std::string::npos) {
    start = bar + 1;
    bar = text.find('|', start);
    hand_off.arguments.push_back(text.substr(start, bar == std::string::npos ? bar : bar - start));
  }
  return hand_off;
}

}  // namespace tavelmir::services
