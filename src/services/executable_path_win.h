// The running executable's path as the scheme registration writes it.
#pragma once

#include <string>

namespace tavelmir::services {

// The full path of the running executable, without an extended-length prefix that the path
// does not need (strip_extended_length_prefix), any ill-formed UTF-16 replaced by U+FFFD;
// "" when Windows cannot tell.
std::string plain_executable_path();

}  // namespace tavelmir::services
