#include "url/percent_encode.h"

#include <cstddef>

namespace tavelmir::url::detail {

void append_percent_byte(std::string& out, unsigned char byte) {
  constexpr char HEX[] = "0123456789ABCDEF";
  const char encoded[3] = {'%', HEX[byte >> 4], HEX[byte & 0xF]};
  out.append(encoded, 3);
}

void append_percent_encoded(std::string& out, std::string_view bytes, EncodeSet set,
                            bool space_as_plus) {
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    const bool plus = space_as_plus && byte == ' ';
    if (!plus && !in_encode_set(byte, set)) continue;
    out.append(bytes.data() + run_start, i - run_start);
    if (plus) {
      out.push_back('+');
    } else {
      append_percent_byte(out, byte);
    }
    run_start = i + 1;
  }
  out.append(bytes.data() + run_start, bytes.size() - run_start);
}

void append_percent_decoded(std::string& out, std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::size_t percent = bytes.find('%', i);
    if (percent == std::string_view::npos) {
      out.append(bytes.substr(i));
      return;
    }
    out.append(bytes.substr(i, percent - i));
    if (percent + 2 < bytes.size() && is_hex_digit(bytes[percent + 1]) &&
        is_hex_digit(bytes[percent + 2])) {
      out.push_back(
          static_cast<char>(hex_value(bytes[percent + 1]) * 16 + hex_value(bytes[percent + 2])));
      i = percent + 3;
    } else {
      out.push_back('%');
      i = percent + 1;
    }
  }
}

}  // namespace tavelmir::url::detail
