// The payload of a "deep-link://new-url" event, read strictly.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "url/url.h"

namespace tavelmir::navigation {

// The links of a payload that is exactly one JSON array (white space around it allowed)
// of strings that all parse as absolute URLs, in order; nothing for any other payload.
std::optional<std::vector<url::Url>> parse_new_url_payload(std::string_view payload);

}  // namespace tavelmir::navigation
