// Text for the Windows API, which speaks UTF-16 (the W functions), and the texts of its
// error codes.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace tavelmir::util {

// Every ill-formed UTF-8 sequence becomes U+FFFD, one per maximal subpart, as the
// Encoding Standard's UTF-8 decoder does.
std::wstring to_utf16(std::string_view utf8);

// Every unpaired surrogate becomes U+FFFD.
std::string to_utf8(std::wstring_view utf16);

// False when the text holds an unpaired surrogate.
bool is_valid_utf16(std::wstring_view utf16);

// The system's description of a Win32 error code (GetLastError, LSTATUS) followed by
// " (os error N)"; only "os error N" when the system has no description for it.
std::string os_error_text(DWORD code);

// An HRESULT as eight hexadecimal digits: "0x80070002".
std::string hresult_text(HRESULT result);

}  // namespace tavelmir::util
