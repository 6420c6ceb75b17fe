#include "wpt_data.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

namespace tavelmir::url::test {
namespace {

bool read_hex4(std::string_view text, std::size_t at, unsigned* value) {
  if (at + 4 > text.size()) return false;
  unsigned v = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    const char c = text[i];
    v <<= 4;
    if (c >= '0' && c <= '9') {
      v |= static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      v |= static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      v |= static_cast<unsigned>(c - 'A' + 10);
    } else {
      return false;
    }
  }
  *value = v;
  return true;
}

// Rewrites "\uD8xx" escapes that are not half of a pair (and lone low halves) to "\uFFFD".
std::string replace_lone_surrogates(std::string text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '\\') continue;
    if (text[i + 1] != 'u') {
      ++i;  // skip the escaped character, which may itself be a backslash
      continue;
    }
    unsigned unit = 0;
    if (!read_hex4(text, i + 2, &unit)) continue;
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
    unsigned next = 0;
    const bool paired = high && i + 11 < text.size() && text[i + 6] == '\\' && text[i + 7] == 'u' &&
                        read_hex4(text, i + 8, &next) && next >= 0xDC00 && next <= 0xDFFF;
    if (paired) {
      i += 11;
    } else if (high || low) {
      text.replace(i + 2, 4, "FFFD");
      i += 5;
    } else {
      i += 5;
    }
  }
  return text;
}

}  // namespace

std::string wpt_url_dir() {
  if (const char* dir = std::getenv("TAVELMIR_WPT_URL_DIR"); dir != nullptr && *dir != '\0') {
    return dir;
  }
  return TAVELMIR_WPT_URL_DIR;
}

std::optional<nlohmann::json> load_wpt_file(const std::string& name, std::string* error) {
  const std::string path = wpt_url_dir() + "/" + name;
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    *error = "cannot open " + path;
    return std::nullopt;
  }
  std::ostringstream content;
  content << file.rdbuf();
  nlohmann::json data =
      nlohmann::json::parse(replace_lone_surrogates(content.str()), nullptr, false);
  if (data.is_discarded() || !data.is_array()) {
    *error = path + " is not a JSON array";
    return std::nullopt;
  }
  return data;
}

}  // namespace tavelmir::url::test
