// The back-end contract on the Win32 back end, with the WebView2 loader double beside the
// test program as WebView2Loader.dll.
#include "backend_contract.h"

#include <array>
#include <cstdint>
#include <string>

#include "platform/win32/native_window.h"
#include "tavelmir/build_settings.h"
#include "url/url.h"

namespace tavelmir::testing {
namespace {

// Transparent; lives as long as the program, as the contexts that point at it.
constexpr std::array<std::uint8_t, 32 * 32 * 4> ICON{};

config::AppContext win32_context() {
  config::AppContext context;
  context.config.identifier = "app.tavelmir.desktop-backend-contract";
  context.default_window_icon = config::RgbaImage{ICON, 32, 32};
  return context;
}

config::WindowDeclaration win32_window() {
  config::WindowDeclaration window;
  window.label = "main";
  window.start_url = *url::parse(std::string(build::SERVICE_ORIGIN) + "/");
  window.title = "Tavelmir back-end contract";
  window.size = {1280, 800};
  window.decorations = true;
  window.resizable = true;
  window.closable = true;
  window.background_color = config::Rgba{13, 14, 22, 255};
  window.javascript_enabled = true;
  return window;
}

BackendSubject win32() {
  return {.name = "Win32",
          .make = [] { return platform::make_native_backend(); },
          .context = win32_context,
          .window = win32_window,
          .engine_of = [](platform::NativeWindow& window) -> platform::PageEngine& {
            return static_cast<platform::win32::Win32NativeWindow&>(window).page_engine();
          }};
}

INSTANTIATE_TEST_SUITE_P(Win32, BackendContract, ::testing::Values(win32()), subject_name);

}  // namespace
}  // namespace tavelmir::testing
