// The one message the shell shows to the user: no usable WebView2 runtime was found.
#pragma once

namespace tavelmir::platform::win32 {

inline constexpr const wchar_t* WEBVIEW2_DOWNLOAD_PAGE =
    L"https://developer.microsoft.com/microsoft-edge/webview2/";

// Shows the error dialog and returns when the user has closed it. The download link in
// it opens in the system's default handler.
void show_missing_runtime_dialog();

}  // namespace tavelmir::platform::win32
