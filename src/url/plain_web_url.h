// The two routes of parse(): a single pass over the common shape of a web URL, and the
// full state machine for everything else. Exposed for tests, which check that both
// routes agree wherever the single pass answers.
#pragma once

#include <string>
#include <string_view>

#include "url/url.h"

namespace tavelmir::url::detail {

// `input` with leading and trailing C0 controls and spaces already trimmed. Answers only
// for an absolute URL of this shape, where the href is the input with scheme and host
// lower-cased, the port normalised and an empty path written as "/":
//
//   http|https|ws|wss|ftp (any case) "://" host [":" digits] [path] ["?" query] ["#" fragment]
//
// host: ASCII letters, digits, "-", "." and "_", no label beginning "xn--", and a last
// label that does not begin with a digit (so never an IPv4 address); path, query and
// fragment: printable ASCII that their percent-encode sets leave alone, no "\" and no
// "." or ".." segment (written plainly or with "%2e"). Anything else gives false, and
// the state machine decides. A base does not matter for such input.
// On success `href` and `offsets` make the Url; `href` (empty on entry) was allocated
// once, to its exact size. On false both hold nothing of use.
bool parse_plain_web_url(std::string_view input, std::string& href, Url::Offsets& offsets);

// The state machine alone, on the untrimmed input: parse() without the single pass.
ParseResult parse_with_state_machine(std::string_view input, const Url* base);

}  // namespace tavelmir::url::detail
