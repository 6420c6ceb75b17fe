// Strict Semantic Versioning 2.0.0 parsing.
#pragma once

#include <string_view>

#include "config/app_context.h"
#include "util/result.h"

namespace tavelmir::config {

// MAJOR.MINOR.PATCH[-PRE-RELEASE][+BUILD], nothing around it: numbers without leading
// zeros, identifiers non-empty and of [0-9A-Za-z-], numeric pre-release identifiers without
// leading zeros. The error names the first rule the text breaks.
Result<SemanticVersion> parse_semantic_version(std::string_view text);

}  // namespace tavelmir::config
