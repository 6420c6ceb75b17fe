// The names a downloaded file gets. The name a server or page suggests is outside input:
// it is made into one plain file name that stays inside the Downloads folder, opens alike on
// Linux and Windows, and cannot pass for something else.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavelmir::platform {

// Room under the file systems' 255-byte limit for " (NNNN)" and the temporary name's parts.
inline constexpr std::size_t MAX_DOWNLOAD_NAME_BYTES = 200;

// The name given when neither the suggestion nor the URL gives one.
inline constexpr std::string_view FALLBACK_DOWNLOAD_NAME = "download";

// The suggested name made safe: valid UTF-8; path separators, control, line and paragraph
// separators, bidirectional controls, invisible characters (zero width space, byte order
// mark, Hangul fillers ...) and the characters Windows forbids become "_"; no leading dots or
// spaces, no trailing dots or spaces; a name Windows reserves (CON, NUL, CONIN$, COM1 ...
// with or without an extension) gets a leading "_"; at most MAX_DOWNLOAD_NAME_BYTES, prefix
// included, cut at a character boundary, keeping a short extension. When nothing is left, the last
// segment of an http(s) `url`'s path made safe the same way, else FALLBACK_DOWNLOAD_NAME.
std::string safe_download_name(std::string_view suggested, std::string_view url);

// Whether a saved file of this name is a program or something the desktop would run or
// install when opened (.exe, .jar, .desktop, scripts, packages ...), by its extension in any
// case. Such a file is shown in its folder, never opened.
bool is_dangerous_download_name(std::string_view name);

// The n-th candidate for a safe name: the name itself for 0, else "report (n).csv".
std::string numbered_download_name(std::string_view name, unsigned n);

// The hidden name in the same folder the bytes go to until they are complete; `token`
// (short, made of letters and digits) keeps concurrent downloads apart.
std::string temporary_download_name(std::string_view name, std::string_view token);

}  // namespace tavelmir::platform
