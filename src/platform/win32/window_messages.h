// The main window's own messages, listed in one place so that no two share a number.
#pragma once

#include <windows.h>

namespace tavelmir::platform::win32 {

// Posted by the crashed-page handlers (crashed_page.*): wParam is the PageFailure.
inline constexpr UINT PAGE_FAILED_MESSAGE = WM_APP + 21;
// Posted by the network monitor (network_monitor.*) when connectivity changed.
inline constexpr UINT NETWORK_CHANGED_MESSAGE = WM_APP + 22;
// Sent by the key handler (shell_keys.*) for a reload key in the page: wParam is 1 for a
// reload that bypasses the cache, else 0; a nonzero answer takes the key from WebView2.
inline constexpr UINT RELOAD_KEY_MESSAGE = WM_APP + 23;
// Posted by the window to itself: a reload it took, done outside the web view's event
// (wParam as for RELOAD_KEY_MESSAGE).
inline constexpr UINT RELOAD_MESSAGE = WM_APP + 24;
// Posted by the window to itself: the next question it was asked is shown now, outside
// the call that asked it.
inline constexpr UINT QUESTION_MESSAGE = WM_APP + 25;
// Posted by the web view (web_view.*) when the page's title changed; the window reads the
// title when it handles the message.
inline constexpr UINT TITLE_CHANGED_MESSAGE = WM_APP + 26;
// Posted by the web view when the page showed a notification.
inline constexpr UINT NOTIFICATION_SHOWN_MESSAGE = WM_APP + 27;
// Posted by the web view when the keyboard leaves the page: Tab past its last element or
// before its first (MoveFocusRequested), or F6 (shell_keys.*). The window's frame takes it,
// where every system key reaches the system; Tab, Shift+Tab or F6 there goes back in.
inline constexpr UINT KEYBOARD_LEAVES_PAGE_MESSAGE = WM_APP + 28;

}  // namespace tavelmir::platform::win32
