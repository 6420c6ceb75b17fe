// The running executable's path as the scheme registration writes it.
#pragma once

#include <string>
#include <string_view>

namespace tavelmir::services {

// Drops a leading \\?\ from a drive path when the rest is a path Windows accepts
// unchanged without it; otherwise returns the path as it is.
std::u16string strip_extended_length_prefix(std::u16string_view path);

// The full path of the running executable, any ill-formed UTF-16 replaced by U+FFFD.
// Windows only.
std::string plain_executable_path();

}  // namespace tavelmir::services
