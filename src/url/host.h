// The URL Standard's host parser and host serialiser, writing straight into an href.
#pragma once

#include <string>
#include <string_view>

#include "url/url.h"

namespace tavelmir::url::detail {

// Parses `input` (valid UTF-8, tabs and newlines already removed) as the host of a
// special URL (`special` true: domain, IPv4 or IPv6) or of any other URL (opaque host or
// IPv6) and appends its serialisation to `out`. On failure `out` is left as it was and
// the error is returned.
std::optional<ParseError> append_host(std::string& out, std::string_view input, bool special);

// Parts of the host parser, exposed for tests and the benchmark.
bool ends_in_a_number(std::string_view domain) noexcept;

}  // namespace tavelmir::url::detail
