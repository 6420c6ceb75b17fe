// How a test talks to the WebView2 loader double: environment variables it reads, the log it
// writes and the requests its control window answers.
#pragma once

#include <cstdint>

namespace tavelmir::test::webview2_double {

// The log file, one UTF-8 line per recorded call (appended).
inline constexpr const wchar_t* LOG_VARIABLE = L"TAVELMIR_WEBVIEW2_DOUBLE_LOG";
// When set to a hexadecimal HRESULT ("0x80070002"), environment creation completes with it.
inline constexpr const wchar_t* ENVIRONMENT_RESULT_VARIABLE =
    L"TAVELMIR_WEBVIEW2_DOUBLE_ENVIRONMENT_RESULT";
// The runtime version GetAvailableCoreWebView2BrowserVersionString reports (none when
// ENVIRONMENT_RESULT_VARIABLE holds a failure).
inline constexpr const char* RUNTIME_VERSION = "143.0.3650.58";
// When set (to anything), the runtime is the first stable one (1.0.622): its objects answer
// QueryInterface only for ICoreWebView2, ICoreWebView2Controller, ICoreWebView2Settings and
// the first event arguments; every later interface the shell asks for is refused.
inline constexpr const wchar_t* FIRST_RUNTIME_VARIABLE = L"TAVELMIR_WEBVIEW2_DOUBLE_FIRST_RUNTIME";
// Hexadecimal HRESULTs separated by commas ("0x80004005,0x8007139f"): the next controller
// creations of the process complete with them, one each, in order; the variable keeps the
// ones not used yet, so that a retry from a new environment meets the next one.
inline constexpr const wchar_t* CONTROLLER_FAILURES_VARIABLE =
    L"TAVELMIR_WEBVIEW2_DOUBLE_CONTROLLER_FAILURES";
// When set (to anything), the web view is one of a runtime without ICoreWebView2_16.
inline constexpr const wchar_t* WITHOUT_PRINT_UI_VARIABLE =
    L"TAVELMIR_WEBVIEW2_DOUBLE_WITHOUT_PRINT_UI";
// When set (to anything), permission requests are those of a runtime whose event arguments
// have neither Handled nor SavesInProfile (no ICoreWebView2PermissionRequestedEventArgs2/3).
inline constexpr const wchar_t* FIRST_PERMISSION_ARGS_ONLY_VARIABLE =
    L"TAVELMIR_WEBVIEW2_DOUBLE_FIRST_PERMISSION_ARGS_ONLY";
// When set (to anything), the web view is one of a runtime without ICoreWebView2_27, which
// raises no ScreenCaptureStarting.
inline constexpr const wchar_t* WITHOUT_SCREEN_CAPTURE_STARTING_VARIABLE =
    L"TAVELMIR_WEBVIEW2_DOUBLE_WITHOUT_SCREEN_CAPTURE_STARTING";

// A message-only window (find it with FindWindowExW(HWND_MESSAGE, ...)) created with the
// environment on the application's event-loop thread.
inline constexpr const wchar_t* CONTROL_WINDOW_CLASS = L"TavelmirWebView2Double";
inline constexpr const wchar_t* CONTROL_WINDOW_TITLE = L"TavelmirWebView2Double";

// WM_COPYDATA requests: dwData is the request, the payload a UTF-8 URI (no NUL needed).
enum Request : std::uintptr_t {
  RAISE_NAVIGATION_STARTING = 1,   // answers 1 when cancelled, 0 when allowed
  RAISE_NEW_WINDOW_REQUESTED = 2,  // answers 1 when handled, 0 when not
  // The payload is a number of milliseconds in decimal: answers 1 at once, then keeps the
  // event-loop thread asleep that long, like a program that has stopped responding.
  BLOCK_EVENT_LOOP = 3,
  RAISE_FRAME_NAVIGATION_STARTING = 4,  // a frame's navigation: 1 when cancelled, 0 when not
  // A web message, as a page's chrome.webview.postMessage sends it: the payload is the
  // source URI, a line feed, then the message (a string). Answers how many messages the
  // shell posted back to the page while it handled this one.
  RAISE_WEB_MESSAGE_RECEIVED = 5,
  // A failed process: the payload is the COREWEBVIEW2_PROCESS_FAILED_KIND in decimal.
  // Answers 1 once the handlers have heard of it. The browser process's failure (0) closes
  // the web view and its controller, as the runtime does: they refuse every later call.
  RAISE_PROCESS_FAILED = 6,
  // The page navigates to a scheme some application registered, and WebView2 is about to
  // offer that application (LaunchingExternalUriScheme): answers 1 when cancelled, 0 when
  // the launch would go ahead.
  RAISE_LAUNCHING_EXTERNAL_URI_SCHEME = 7,
  // An iframe appears: the payload is the number of the frame it is in, in decimal, or 0
  // for the top-level document. Its FrameCreated handlers (the web view's, or that frame's
  // through ICoreWebView2Frame7) hear of it. Answers the new frame's number (1, 2, ... in
  // order of creation), or 0 when there is no web view or no such parent frame.
  RAISE_FRAME_CREATED = 8,
  // A web message from a frame's document: the payload is the frame's number, a line feed,
  // the source URI, a line feed, then the message. Answers how many messages the shell
  // posted back to that frame while it handled this one (NO_HANDLER: nobody listens there).
  RAISE_FRAME_WEB_MESSAGE_RECEIVED = 9,
  // The main frame's latest navigation ends: the payload is "ok" for a success (HTTP status
  // 200), else the COREWEBVIEW2_WEB_ERROR_STATUS of its failure in decimal, with the HTTP
  // status of the response after a space where there was one ("0 404"; none: 0). Answers 1
  // once the handlers have heard of it.
  RAISE_NAVIGATION_COMPLETED = 10,
  // A key goes down in the page: the payload is the virtual key in decimal, then the held
  // modifiers after a space ("82 ctrl shift"). The controller's AcceleratorKeyPressed
  // handlers hear of it; answers 1 when one of them took the key, 0 when none did.
  RAISE_ACCELERATOR_KEY_PRESSED = 11,
  // A download starts (DownloadStarting, through ICoreWebView2_4): the payload is its URI.
  // Answers what the handlers left set: DOWNLOAD_CANCELLED, DOWNLOAD_UI_HIDDEN (Handled),
  // both or 0 when they left the runtime's own handling alone.
  RAISE_DOWNLOAD_STARTING = 12,
  // A page asks for a permission (PermissionRequested): the payload is the
  // COREWEBVIEW2_PERMISSION_KIND in decimal, a space, then the requesting document's URI.
  // Answers the COREWEBVIEW2_PERMISSION_STATE set when the request was settled by the time
  // the handlers returned, PERMISSION_DEFERRED while a deferral they took is not complete,
  // and NO_PERMISSION_HANDLER (not NO_HANDLER, which is DENY's number) when nobody listens.
  // LOG_PERMISSION_REQUESTED records each request once it is settled.
  RAISE_PERMISSION_REQUESTED = 13,
  // A page calls getDisplayMedia (ScreenCaptureStarting, through ICoreWebView2_27): the
  // payload is the URI of the asking frame's document (OriginalSourceFrameInfo's Source,
  // which may be empty), or NO_SOURCE_FRAME for a request whose arguments name no frame.
  // Answers 1 when it was cancelled by the time the handlers returned, 0 when WebView2's
  // picker would open, PERMISSION_DEFERRED while a deferral they took is not complete, and
  // NO_PERMISSION_HANDLER when nobody listens. LOG_SCREEN_CAPTURE_STARTING records each
  // request once it is settled.
  RAISE_SCREEN_CAPTURE_STARTING = 14,
  // The sequences WebView2 raises for main-frame navigations that end without a page and
  // without a failure, each event from the loop after the one before, as the runtime's
  // arrive. The navigation starts at once: each answers 1 when NavigationStarting was
  // cancelled (and nothing follows), 0 when it went ahead.
  //
  // The payload's URI turns into a download: NavigationStarting; NavigationCompleted with
  // IsSuccess FALSE, CONNECTION_ABORTED and HttpStatusCode 0; then DownloadStarting.
  RAISE_MAIN_FRAME_DOWNLOAD = 15,
  // An answer without content, "204 URI" or "205 URI": the page shown stays;
  // NavigationStarting, then NavigationCompleted with IsSuccess FALSE, CONNECTION_ABORTED and
  // the answer's HttpStatusCode. No download.
  RAISE_NO_CONTENT_ANSWER = 16,
  // A navigation cancelled: "URI" alone is stopped (NavigationStarting, then
  // NavigationCompleted with OPERATION_CANCELED); "URI\nNEXT" is replaced by a navigation to
  // NEXT, whose NavigationStarting comes before the first one's NavigationCompleted
  // (OPERATION_CANCELED, with the first one's NavigationId); NEXT stays under way for
  // RAISE_NAVIGATION_COMPLETED. All raised at once: answers 1 once the handlers heard of
  // it, NO_HANDLER when a NavigationStarting was cancelled.
  RAISE_CANCELLED_NAVIGATION = 17,
  // The page's title became the text sent: DocumentTitleChanged. Answers 1 once the
  // handlers heard of it.
  RAISE_DOCUMENT_TITLE_CHANGED = 18,
  // The page showed a notification: NotificationReceived (ICoreWebView2_24). Answers 1 once
  // the handlers heard of it.
  RAISE_NOTIFICATION_RECEIVED = 19,
  // A whole sequence of events as the runtime raises it, one row of docs/webview2-events.md
  // each: the payload is the sequence's name, then its words, separated by spaces. Each
  // event comes from the loop after the one before; every one is logged as LOG_EVENT, and
  // LOG_SEQUENCE_END with the name follows the last. A NavigationStarting the shell
  // cancels ends that navigation with OPERATION_CANCELED instead of the rest, and one that
  // another navigation replaced meanwhile ends so too. Answers 1 once under way,
  // NO_HANDLER for a name or words it does not know.
  //   load URI                  a page that loads (HTTP 200)
  //   redirect URI TARGET       a page that the server redirects to TARGET, which loads
  //   http-error CODE URI       an HTTP error page of the server (CODE 400 or more)
  //   unreachable STATUS URI    a navigation that fails with COREWEBVIEW2_WEB_ERROR_STATUS
  //   loaded [CODE]             the rest of the navigation under way (after Navigate)
  //   failed STATUS             the navigation under way fails
  //   download URI              a link that turns into a download
  //   no-content CODE URI       an answer 204 or 205
  //   stopped URI               a navigation stopped before its answer
  //   replaced URI NEXT         a navigation replaced by the next one, which loads
  //   same-document URI         a fragment or pushState navigation: the Source changes
  //   frame-load URI            an iframe's navigation
  //   new-window URI            window.open or a link with a target
  //   browser-process-exited, render-process-exited, render-process-unresponsive,
  //   frame-render-process-exited
  //   key VK [ctrl] [shift] [alt]   a key pressed and released in the page
  //   permission KIND URI       a permission request of the document at URI
  RAISE_SEQUENCE = 20,
  // Tab went past the page's edge (MoveFocusRequested): the payload is the
  // COREWEBVIEW2_MOVE_FOCUS_REASON in decimal (1 next, 2 previous). Answers 1 when a handler
  // took the focus (Handled), 0 when none did.
  RAISE_MOVE_FOCUS_REQUESTED = 21,
};
inline constexpr std::intptr_t PERMISSION_DEFERRED = 16;
inline constexpr const char* NO_SOURCE_FRAME = "<no frame>";
inline constexpr std::intptr_t NO_PERMISSION_HANDLER = -1;
inline constexpr std::intptr_t DOWNLOAD_CANCELLED = 4;
inline constexpr std::intptr_t DOWNLOAD_UI_HIDDEN = 8;
// The answer when no web view or no handler is there to ask.
inline constexpr std::intptr_t NO_HANDLER = 2;

// Log line prefixes.
inline constexpr const char* LOG_ENVIRONMENT = "environment";
// Every event raised (whether anyone listens): "event NAME DETAILS", in the order raised.
inline constexpr const char* LOG_EVENT = "event ";
// The end of a replayed sequence, with its name.
inline constexpr const char* LOG_SEQUENCE_END = "sequence-end ";
inline constexpr const char* LOG_NAVIGATE = "navigate ";
inline constexpr const char* LOG_NAVIGATION_STARTING = "navigation-starting ";
inline constexpr const char* LOG_NEW_WINDOW_REQUESTED = "new-window-requested ";
inline constexpr const char* LOG_FRAME_NAVIGATION_STARTING = "frame-navigation-starting ";
// The script the shell adds to every document (logged with its length in UTF-16 units),
// and each JSON message it posts to the page.
inline constexpr const char* LOG_ADD_SCRIPT = "add-script ";
inline constexpr const char* LOG_POST_WEB_MESSAGE_AS_JSON = "post-web-message-as-json ";
// A JSON message posted to a frame: the prefix, the frame's number, a space, the JSON.
inline constexpr const char* LOG_FRAME_POST_WEB_MESSAGE_AS_JSON = "frame-post-web-message-as-json ";
// NavigateToString, with the HTML text on the line (line breaks written as spaces).
inline constexpr const char* LOG_NAVIGATE_TO_STRING = "navigate-to-string ";
inline constexpr const char* LOG_PROCESS_FAILED = "process-failed ";
// "navigation-completed ok|STATUS http=CODE id=N", before the handlers run.
inline constexpr const char* LOG_NAVIGATION_COMPLETED = "navigation-completed ";
inline constexpr const char* LOG_LAUNCHING_EXTERNAL_URI_SCHEME = "launching-external-uri-scheme ";
inline constexpr const char* LOG_CREATE_CONTROLLER = "CreateCoreWebView2Controller";
// A raised key, with "handled=1" or "handled=0" after it, and ICoreWebView2::Reload.
inline constexpr const char* LOG_ACCELERATOR_KEY_PRESSED = "accelerator-key-pressed ";
inline constexpr const char* LOG_RELOAD = "reload";
// The controller's MoveFocus with its reason in decimal, and a raised MoveFocusRequested
// with its reason and "handled=1" or "handled=0" after it.
inline constexpr const char* LOG_MOVE_FOCUS = "MoveFocus ";
inline constexpr const char* LOG_MOVE_FOCUS_REQUESTED = "move-focus-requested ";
// "download-starting URI cancel=0|1 handled=0|1", after the handlers ran.
inline constexpr const char* LOG_DOWNLOAD_STARTING = "download-starting ";
// put_MemoryUsageTargetLevel with the level in decimal (0 normal, 1 low).
inline constexpr const char* LOG_MEMORY_USAGE_TARGET_LEVEL = "memory-usage-target-level ";
// ShowPrintUI with the dialog kind in decimal; ExecuteScript with the script.
inline constexpr const char* LOG_SHOW_PRINT_UI = "show-print-ui ";
inline constexpr const char* LOG_EXECUTE_SCRIPT = "execute-script ";
// A settled permission request: "permission-requested KIND URI state=S handled=0|1
// saves-in-profile=0|1 deferral=none|completed", the state as set by then. A deferral
// completed a second time logs LOG_DEFERRAL_COMPLETED_AGAIN with the kind and URI.
inline constexpr const char* LOG_PERMISSION_REQUESTED = "permission-requested ";
inline constexpr const char* LOG_DEFERRAL_COMPLETED_AGAIN = "deferral-completed-again ";
// A settled screen capture request: "screen-capture-starting URI cancel=0|1 handled=0|1
// deferral=none|completed", URI as raised. A second completion of its deferral logs
// LOG_DEFERRAL_COMPLETED_AGAIN with "screen-capture" and the URI.
inline constexpr const char* LOG_SCREEN_CAPTURE_STARTING = "screen-capture-starting ";

}  // namespace tavelmir::test::webview2_double
