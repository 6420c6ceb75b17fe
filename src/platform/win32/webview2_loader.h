// WebView2Loader.dll, loaded from the executable's folder at run time, and the creation of
// a WebView2 environment through it.
#pragma once

#include <expected>
#include <string>

#include "platform/win32/com_ptr.h"
#include "platform/win32/environment_options.h"
#include "platform/win32/webview2.h"

namespace tavelmir::platform::win32 {

struct EnvironmentFailure {
  // No usable runtime: the loader is missing or found no installed runtime.
  bool missing_runtime = false;
  std::string message;
};

// The version of the WebView2 runtime the loader finds ("120.0.2210.91"); empty when it
// finds none or cannot be loaded.
std::string runtime_version();

// Creates the environment, dispatching window messages while WebView2 works.
std::expected<ComPtr<wv2::ICoreWebView2Environment>, EnvironmentFailure> create_environment(
    const EnvironmentSettings& settings);

}  // namespace tavelmir::platform::win32
