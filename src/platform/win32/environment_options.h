// What the WebView2 environment of a window is created with, and the options object
// that carries it to the loader.
#pragma once

#include <optional>
#include <string>

#include "config/window_declaration.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/webview2.h"

namespace tavelmir::platform::win32 {

// The WebView2 SDK level the shell is built for.
inline constexpr const wchar_t* TARGET_COMPATIBLE_BROWSER_VERSION = L"143.0.3650.58";
inline constexpr const char* DEFAULT_BROWSER_ARGUMENTS =
    "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection";

struct EnvironmentSettings {
  std::wstring additional_browser_arguments;
  std::wstring language;
  std::wstring target_compatible_browser_version = TARGET_COMPATIBLE_BROWSER_VERSION;
  // None: WebView2's own default profile location.
  std::optional<std::wstring> user_data_folder;
};

// The declaration's own browser arguments when it gives any; otherwise the default
// feature switches, followed by the declaration's proxy when it names one.
std::string browser_arguments(const config::WindowDeclaration& declaration);

// The user's default UI language as a locale name ("en-US", or a neutral "de").
std::wstring user_default_ui_language();

ComPtr<wv2::ICoreWebView2EnvironmentOptions> make_environment_options(
    const EnvironmentSettings& settings);

}  // namespace tavelmir::platform::win32
