#include "platform/win32/missing_runtime_dialog.h"

#include <windows.h>
// commctrl.h after windows.h.
#include <commctrl.h>
#include <shellapi.h>

#include <string>

#include "platform/win32/task_dialog.h"
#include "util/handles_win.h"

namespace tavelmir::platform::win32 {
namespace {

constexpr const wchar_t* TITLE = L"Error";
constexpr const wchar_t* FIRST_LINE = L"Could not find the WebView2 Runtime.";
constexpr const wchar_t* LAST_LINE =
    L"You may have it installed on another user account, but it is not available for this one.";

std::wstring content(bool with_link) {
  const std::wstring page = WEBVIEW2_DOWNLOAD_PAGE;
  const std::wstring link = with_link ? L"<A HREF=\"" + page + L"\">" + page + L"</A>" : page;
  return std::wstring(FIRST_LINE) + L"\n\nMake sure it is installed or download it from " + link +
         L"\n\n" + LAST_LINE;
}

HRESULT CALLBACK on_dialog_notification(HWND, UINT notification, WPARAM, LPARAM lparam, LONG_PTR) {
  if (notification == TDN_HYPERLINK_CLICKED) {
    ShellExecuteW(nullptr, nullptr, reinterpret_cast<LPCWSTR>(lparam), nullptr, nullptr,
                  SW_SHOWNORMAL);
  }
  return S_OK;
}

}  // namespace

void show_missing_runtime_dialog() {
  // TaskDialogIndirect lives only in version 6 of the common controls, which the manifest
  // selects; without it the plain message box still tells the user.
  const util::UniqueModule controls(LoadLibraryW(L"comctl32.dll"));
  if (auto task_dialog = find_task_dialog(controls.get())) {
    const std::wstring text = content(true);
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof(config);
    config.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_ALLOW_DIALOG_CANCELLATION;
    config.dwCommonButtons = TDCBF_OK_BUTTON;
    config.pszWindowTitle = TITLE;
    config.pszMainIcon = TD_ERROR_ICON;
    config.pszContent = text.c_str();
    config.pfCallback = on_dialog_notification;
    if (SUCCEEDED(task_dialog(&config, nullptr, nullptr, nullptr))) return;
  }
  MessageBoxW(nullptr, content(false).c_str(), TITLE, MB_OK | MB_ICONERROR);
}

}  // namespace tavelmir::platform::win32
