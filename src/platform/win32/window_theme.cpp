#include "platform/win32/window_theme.h"

#include <dwmapi.h>

#include <cwchar>

namespace tavelmir::platform::win32 {
namespace {

constexpr const wchar_t* PERSONALIZE_KEY =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
// DWMWA_USE_IMMERSIVE_DARK_MODE: 20 from Windows 10 20H1, 19 on the builds before it.
constexpr DWORD DARK_MODE_ATTRIBUTE = 20;
constexpr DWORD DARK_MODE_ATTRIBUTE_BEFORE_20H1 = 19;

bool system_prefers_dark() {
  DWORD light = 1;
  DWORD size = sizeof(light);
  const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, PERSONALIZE_KEY, L"AppsUseLightTheme",
                                      RRF_RT_REG_DWORD, nullptr, &light, &size);
  return status == ERROR_SUCCESS && light == 0;
}

}  // namespace

bool wants_dark_frame(const std::optional<config::Theme>& declared) {
  if (declared) return *declared == config::Theme::Dark;
  return system_prefers_dark();
}

void apply_frame_theme(HWND window, bool dark) {
  const BOOL value = dark ? TRUE : FALSE;
  if (FAILED(DwmSetWindowAttribute(window, DARK_MODE_ATTRIBUTE, &value, sizeof(value)))) {
    DwmSetWindowAttribute(window, DARK_MODE_ATTRIBUTE_BEFORE_20H1, &value, sizeof(value));
  }
}

bool is_theme_change(UINT message, LPARAM lparam) {
  if (message != WM_SETTINGCHANGE || lparam == 0) return false;
  return std::wcscmp(reinterpret_cast<const wchar_t*>(lparam), L"ImmersiveColorSet") == 0;
}

}  // namespace tavelmir::platform::win32
