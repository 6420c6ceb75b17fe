#include "platform/win32/dpi.h"

#include <cmath>
#include <cstdint>

#include "util/handles_win.h"

namespace tavelmir::platform::win32 {
namespace {

template <class Function>
Function user32_function(const char* name) {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (user32 == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name)));
}

// DPI_AWARENESS_CONTEXT values are small negative pseudo-handles.
HANDLE awareness_context(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }
constexpr std::intptr_t PER_MONITOR_AWARE = -3;
constexpr std::intptr_t PER_MONITOR_AWARE_V2 = -4;
constexpr int PROCESS_PER_MONITOR_DPI_AWARE_VALUE = 2;

}  // namespace

void make_process_per_monitor_dpi_aware() {
  using SetContext = BOOL(WINAPI*)(HANDLE);
  if (auto set_context = user32_function<SetContext>("SetProcessDpiAwarenessContext")) {
    if (set_context(awareness_context(PER_MONITOR_AWARE_V2))) return;
    if (set_context(awareness_context(PER_MONITOR_AWARE))) return;
  }
  // Windows 8.1: shcore's process awareness.
  if (const util::UniqueModule shcore(LoadLibraryW(L"shcore.dll")); shcore) {
    using SetAwareness = HRESULT(WINAPI*)(int);
    auto set_awareness = reinterpret_cast<SetAwareness>(
        reinterpret_cast<void*>(GetProcAddress(shcore.get(), "SetProcessDpiAwareness")));
    if (set_awareness != nullptr && SUCCEEDED(set_awareness(PROCESS_PER_MONITOR_DPI_AWARE_VALUE))) {
      return;
    }
  }
  using SetAware = BOOL(WINAPI*)();
  if (auto set_aware = user32_function<SetAware>("SetProcessDPIAware")) set_aware();
}

UINT window_dpi(HWND window) {
  using GetDpi = UINT(WINAPI*)(HWND);
  if (auto get_dpi = user32_function<GetDpi>("GetDpiForWindow")) {
    if (const UINT dpi = get_dpi(window); dpi != 0) return dpi;
  }
  const util::ScreenDc screen;
  const int dpi = screen.get() != nullptr ? GetDeviceCaps(screen.get(), LOGPIXELSX) : 0;
  return dpi > 0 ? static_cast<UINT>(dpi) : BASE_DPI;
}

int to_physical(double logical, UINT dpi) {
  return static_cast<int>(std::lround(logical * static_cast<double>(dpi) / BASE_DPI));
}

RECT outer_rect_for_client(RECT client, DWORD style, DWORD ex_style, UINT dpi) {
  RECT rect = client;
  using AdjustForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  if (auto adjust = user32_function<AdjustForDpi>("AdjustWindowRectExForDpi")) {
    if (adjust(&rect, style, FALSE, ex_style, dpi)) return rect;
    rect = client;
  }
  AdjustWindowRectEx(&rect, style, FALSE, ex_style);
  return rect;
}

}  // namespace tavelmir::platform::win32
