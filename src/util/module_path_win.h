// The file a loaded module (the running executable by default) was loaded from.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace tavelmir::util {

// The full path as Windows reports it, of any length; none when Windows cannot tell.
std::optional<std::wstring> module_path(HMODULE module = nullptr);

}  // namespace tavelmir::util
