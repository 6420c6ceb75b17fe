// UTS #46 ToASCII, as the URL Standard's "domain to ASCII" calls it with beStrict false:
// CheckHyphens=false, CheckBidi=true, CheckJoiners=true, UseSTD3ASCIIRules=false,
// Transitional_Processing=false, VerifyDnsLength=false.
// The system's IDNA facility does the work: ICU on Linux (idna_linux.cpp), the Windows
// IdnToAscii function on Windows (idna_win.cpp).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavelmir::url::detail {

// `domain` is valid UTF-8. Returns the ASCII form, or nullopt when UTS #46 reports an
// error that these options count.
std::optional<std::string> uts46_to_ascii(std::string_view domain);

}  // namespace tavelmir::url::detail
