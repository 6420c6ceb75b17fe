#include "platform/win32/window_classes.h"

#include <cstdio>
#include <utility>

#include "util/system_error.h"

namespace tavelmir::platform::win32 {
namespace {

std::wstring class_name(const std::optional<config::Rgba>& background) {
  if (!background) return L"TavelmirWindow";
  wchar_t name[32];
  std::swprintf(name, sizeof(name) / sizeof(name[0]), L"TavelmirWindow-%02X%02X%02X",
                background->red, background->green, background->blue);
  return name;
}

}  // namespace

WindowClasses::~WindowClasses() {
  // The brushes go with the map, after their classes.
  for (const auto& [name, registered] : classes_) {
    if (registered.owned) UnregisterClassW(name.c_str(), instance_);
  }
}

Result<std::wstring> WindowClasses::class_for(const std::optional<config::Rgba>& background) {
  std::wstring name = class_name(background);
  if (classes_.contains(name)) return name;

  Registered registered;
  // GDI has no alpha: the brush is the colour made opaque.
  if (background) {
    registered.brush.reset(
        CreateSolidBrush(RGB(background->red, background->green, background->blue)));
    if (!registered.brush) return fail("cannot create the window background brush");
  }
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = procedure_;
  window_class.hInstance = instance_;
  window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  window_class.hbrBackground =
      registered.brush ? registered.brush.get() : reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  window_class.lpszClassName = name.c_str();
  if (RegisterClassExW(&window_class) != 0) {
    registered.owned = true;
  } else if (const DWORD error = GetLastError(); error != ERROR_CLASS_ALREADY_EXISTS) {
    return fail(util::system_error("cannot register the window class", error));
  }
  classes_.emplace(name, std::move(registered));
  return name;
}

}  // namespace tavelmir::platform::win32
