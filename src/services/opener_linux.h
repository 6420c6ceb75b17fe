// What the Linux opener hands to GIO's default handler.
#pragma once

#include <string>
#include <string_view>

#include "util/result.h"

namespace tavelmir::services {

// The URI GIO is given for a text. Only an absolute path can name a folder: one that is an
// existing directory (a symbolic link is not followed) becomes that folder's file: URI.
// Any other text, every URL among them, is passed on as it is, so the handler of its
// scheme opens it, whatever the working directory holds.
Result<std::string> default_handler_uri(std::string_view text);

}  // namespace tavelmir::services
