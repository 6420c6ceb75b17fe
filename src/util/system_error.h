// Errors made from the codes system calls fail with, worded alike on every system.
#pragma once

#include <string_view>

#include "util/result.h"

namespace tavelmir::util {

// What a failed system call reports: errno (or a pthread function's return) on Linux; on
// Windows a Win32 error code (GetLastError, LSTATUS) or an HRESULT, which is negative for a
// failure. A long holds each of them unchanged.
using SystemErrorCode = long;

// "<the system's description> (os error N)"; an HRESULT reads "0x80070002", followed by
// ": <description> (os error N)" when it wraps a Win32 error code.
Error system_error(SystemErrorCode code);

// The same reason after what failed: "<what>: <reason>".
Error system_error(std::string_view what, SystemErrorCode code);

}  // namespace tavelmir::util
