// Executable paths as the scheme registration writes them (plain_executable_path in
// executable_path_win.h).
#pragma once

#include <string>
#include <string_view>

namespace tavelmir::services {

// Drops a leading \\?\ from a drive path when the rest is a path Windows accepts
// unchanged without it; otherwise returns the path as it is.
std::u16string strip_extended_length_prefix(std::u16string_view path);

}  // namespace tavelmir::services
