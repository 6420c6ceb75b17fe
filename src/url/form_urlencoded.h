// application/x-www-form-urlencoded parsing and serialisation (WHATWG URL Standard).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavelmir::url {

using QueryPair = std::pair<std::string, std::string>;

// Splits at "&", skips empty pieces, splits each piece at its first "=", reads "+" as
// space and percent-decodes; invalid UTF-8 in the result becomes U+FFFD.
std::vector<QueryPair> parse_form_urlencoded(std::string_view input);

// Serialises pairs with the application/x-www-form-urlencoded percent-encode set.
std::string serialize_form_urlencoded(const std::vector<QueryPair>& pairs);

}  // namespace tavelmir::url
