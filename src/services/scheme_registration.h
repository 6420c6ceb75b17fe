// The per-user registration that makes Windows start the shell for links of a scheme.
// Windows only; the running shell never calls these (the installer writes the same
// entries), tests do.
#pragma once

#include <string>
#include <string_view>

#include "util/result.h"

namespace tavelmir::services {

// "\"" + executable + "\" \"%1\"": Windows passes the whole link as the one argument.
std::string scheme_command_line(std::string_view executable);

// Writes, under HKEY_CURRENT_USER\Software\Classes\<scheme>: the default value
// "URL:<identifier> protocol", "URL Protocol" = "", DefaultIcon = executable + ",0" and
// shell\open\command = the command line. The first failure ends it.
Status register_scheme(std::string_view scheme, std::string_view identifier,
                       std::string_view executable);

// Deletes the scheme's key with all subkeys, under HKEY_LOCAL_MACHINE when it exists
// there, then under HKEY_CURRENT_USER; succeeds when neither exists.
Status unregister_scheme(std::string_view scheme);

// True when the scheme's open command, read through HKEY_CLASSES_ROOT, is this
// executable's command line; false when the key is missing.
Result<bool> is_scheme_registered(std::string_view scheme, std::string_view executable);

}  // namespace tavelmir::services
