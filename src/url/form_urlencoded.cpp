#include "url/form_urlencoded.h"

#include <cstddef>

#include "url/percent_encode.h"
#include "util/utf8.h"

namespace tavelmir::url {
namespace {

// "+" as space, then percent-decoding, then UTF-8 decoding with replacement.
std::string decode_component(std::string_view bytes) {
  std::string decoded;
  decoded.reserve(bytes.size());
  std::size_t start = 0;
  while (start <= bytes.size()) {
    const std::size_t plus = bytes.find('+', start);
    detail::append_percent_decoded(decoded, bytes.substr(start, plus - start));
    if (plus == std::string_view::npos) break;
    decoded.push_back(' ');
    start = plus + 1;
  }
  if (!util::is_valid_utf8(decoded)) return util::to_valid_utf8(decoded);
  return decoded;
}

// Names and values are text: invalid UTF-8 in them is written as U+FFFD.
void append_encoded_text(std::string& out, std::string_view text) {
  if (util::is_valid_utf8(text)) {
    detail::append_percent_encoded(out, text, detail::FORM_URLENCODED_SET, true);
  } else {
    detail::append_percent_encoded(out, util::to_valid_utf8(text), detail::FORM_URLENCODED_SET,
                                   true);
  }
}

}  // namespace

std::vector<QueryPair> parse_form_urlencoded(std::string_view input) {
  std::vector<QueryPair> pairs;
  std::size_t start = 0;
  while (start <= input.size()) {
    std::size_t end = input.find('&', start);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view piece = input.substr(start, end - start);
    if (!piece.empty()) {
      const std::size_t equals = piece.find('=');
      const std::string_view name = piece.substr(0, equals);
      const std::string_view value =
          equals == std::string_view::npos ? std::string_view() : piece.substr(equals + 1);
      pairs.emplace_back(decode_component(name), decode_component(value));
    }
    start = end + 1;
  }
  return pairs;
}

std::string serialize_form_urlencoded(const std::vector<QueryPair>& pairs) {
  std::string out;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (i != 0) out.push_back('&');
    append_encoded_text(out, pairs[i].first);
    out.push_back('=');
    append_encoded_text(out, pairs[i].second);
  }
  return out;
}

}  // namespace tavelmir::url
