// The payload of a "deep-link://new-url" event: a JSON array of the links' hrefs. The
// deep-link facility writes it; the shell's deep-link intake reads it back.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "url/url.h"

namespace tavelmir::services {

inline constexpr std::string_view NEW_URL_EVENT = "deep-link://new-url";

// The hrefs of `links`, in order, as one compact JSON array: ["tavelmir://a/1"].
std::string encode_new_url_payload(std::span<const url::Url> links);

// The links of a payload that is exactly one JSON array (white space around it allowed)
// of strings that all parse as absolute URLs, in order; nothing for any other payload.
std::optional<std::vector<url::Url>> decode_new_url_payload(std::string_view payload);

}  // namespace tavelmir::services
