// A test double of WebView2Loader.dll. Its COM objects implement the same interfaces as the
// back end's declarations; they record what the shell asks of them (see double_protocol.h)
// and raise navigation events on request, without any browser behind them.
#include <objbase.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/com_object.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/webview2.h"
#include "util/handles_win.h"
#include "util/text_win.h"
#include "webview2_double/double_protocol.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

namespace wv2 = tavelmir::platform::win32::wv2;
namespace protocol = tavelmir::test::webview2_double;
using tavelmir::platform::win32::ComObject;
using tavelmir::platform::win32::ComPtr;

constexpr UINT RUN_CALLBACK = WM_APP + 7;

using tavelmir::util::to_utf16;
using tavelmir::util::to_utf8;

std::wstring variable(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(name, value.data(), size);
  value.resize(length);
  return value;
}

// Appends one line to the log named by the environment; opened per line so that a test
// can read it while the shell runs.
void log_line(const std::string& line) {
  const std::wstring path = variable(protocol::LOG_VARIABLE);
  if (path.empty()) return;
  const tavelmir::util::UniqueFile file(CreateFileW(path.c_str(), FILE_APPEND_DATA,
                                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  const std::string text = line + "\n";
  DWORD written = 0;
  WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// One raised event, as the sequence tests compare them: "event NAME DETAILS".
void log_event(const std::string& name, const std::string& details = {}) {
  log_line(protocol::LOG_EVENT + name + (details.empty() ? "" : " " + details));
}

std::string read_option(
    HRESULT (STDMETHODCALLTYPE wv2::ICoreWebView2EnvironmentOptions::*getter)(LPWSTR*),
    wv2::ICoreWebView2EnvironmentOptions* options) {
  if (options == nullptr) return "<none>";
  tavelmir::util::CoTaskMemory<wchar_t> value;
  if (FAILED((options->*getter)(value.put()))) return "<failed>";
  return value ? to_utf8(value.get()) : "<null>";
}

LPWSTR copy_out(const std::wstring& text) {
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc(bytes));
  if (copy != nullptr) std::memcpy(copy, text.c_str(), bytes);
  return copy;
}

// Keeps an event handler, as the runtime's add_ methods do, and hands out its token.
template <class Handler>
HRESULT keep_handler(std::vector<ComPtr<Handler>>& handlers, Handler* handler,
                     wv2::EventRegistrationToken* token, const char* logged = nullptr) {
  if (handler == nullptr || token == nullptr) return E_POINTER;
  handlers.push_back(ComPtr<Handler>::share(handler));
  token->value = static_cast<std::int64_t>(handlers.size());
  if (logged != nullptr) log_line(logged);
  return S_OK;
}

// Raises an event: every handler hears of it, from a copy of the list, since a handler may
// add or remove handlers while it runs.
template <class Handler, class Sender, class Args>
void invoke_all(const std::vector<ComPtr<Handler>>& handlers, Sender* sender, Args* args) {
  const auto copy = handlers;
  for (const auto& handler : copy) handler->Invoke(sender, args);
}

// Runs `callback` later, from the event loop of the thread that owns `window`.
void post_callback(HWND window, std::function<void()> callback) {
  auto* heap = new std::function<void()>(std::move(callback));
  if (!PostMessageW(window, RUN_CALLBACK, 0, reinterpret_cast<LPARAM>(heap))) delete heap;
}

// Whether the test asked for the first stable runtime, which has none of the later
// interfaces.
bool first_runtime() { return !variable(protocol::FIRST_RUNTIME_VARIABLE).empty(); }

class Settings final : public ComObject<Settings, wv2::ICoreWebView2Settings3> {
 public:
  bool implements(REFIID iid) const {
    if (IsEqualIID(iid, wv2::IID_ICoreWebView2Settings)) return true;
    return !first_runtime() && (IsEqualIID(iid, wv2::IID_ICoreWebView2Settings2) ||
                                IsEqualIID(iid, wv2::IID_ICoreWebView2Settings3));
  }
  HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR) override { return E_NOTIMPL; }

#define TAVELMIR_DOUBLE_SETTING(Name)                                  \
  HRESULT STDMETHODCALLTYPE get_##Name(BOOL* value) override {         \
    if (value == nullptr) return E_POINTER;                            \
    *value = Name##_;                                                  \
    return S_OK;                                                       \
  }                                                                    \
  HRESULT STDMETHODCALLTYPE put_##Name(BOOL value) override {          \
    Name##_ = value;                                                   \
    log_line(std::string("setting " #Name "=") + (value ? "1" : "0")); \
    return S_OK;                                                       \
  }                                                                    \
  BOOL Name##_ = TRUE;

  TAVELMIR_DOUBLE_SETTING(IsScriptEnabled)
  TAVELMIR_DOUBLE_SETTING(IsWebMessageEnabled)
  TAVELMIR_DOUBLE_SETTING(AreDefaultScriptDialogsEnabled)
  TAVELMIR_DOUBLE_SETTING(IsStatusBarEnabled)
  TAVELMIR_DOUBLE_SETTING(AreDevToolsEnabled)
  TAVELMIR_DOUBLE_SETTING(AreDefaultContextMenusEnabled)
  TAVELMIR_DOUBLE_SETTING(AreHostObjectsAllowed)
  TAVELMIR_DOUBLE_SETTING(IsZoomControlEnabled)
  TAVELMIR_DOUBLE_SETTING(IsBuiltInErrorPageEnabled)
  TAVELMIR_DOUBLE_SETTING(AreBrowserAcceleratorKeysEnabled)
#undef TAVELMIR_DOUBLE_SETTING
};

class NavigationStartingArgs final
    : public ComObject<NavigationStartingArgs, wv2::ICoreWebView2NavigationStartingEventArgs> {
 public:
  NavigationStartingArgs(std::wstring uri, UINT64 id, bool redirected = false)
      : uri_(std::move(uri)), id_(id), redirected_(redirected ? TRUE : FALSE) {}
  bool implements(REFIID iid) const {
    return IsEqualIID(iid, wv2::IID_ICoreWebView2NavigationStartingEventArgs);
  }
  bool cancelled() const { return cancel_ != FALSE; }

  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    if (uri == nullptr) return E_POINTER;
    *uri = copy_out(uri_);
    return *uri != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override {
    if (value == nullptr) return E_POINTER;
    *value = TRUE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* value) override {
    if (value == nullptr) return E_POINTER;
    *value = redirected_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_RequestHeaders(wv2::ICoreWebView2HttpRequestHeaders**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override {
    if (cancel == nullptr) return E_POINTER;
    *cancel = cancel_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
    cancel_ = cancel;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* value) override {
    if (value == nullptr) return E_POINTER;
    *value = id_;
    return S_OK;
  }

 private:
  std::wstring uri_;
  UINT64 id_;
  BOOL redirected_;
  BOOL cancel_ = FALSE;
};

class NavigationCompletedArgs final
    : public ComObject<NavigationCompletedArgs, wv2::ICoreWebView2NavigationCompletedEventArgs2> {
 public:
  // A negative status: the navigation succeeded. `http_status` is the response's, 0 for
  // none, as HttpStatusCode reports it.
  NavigationCompletedArgs(int status, int http_status, UINT64 id)
      : status_(status), http_status_(http_status), id_(id) {}
  bool implements(REFIID iid) const {
    return IsEqualIID(iid, wv2::IID_ICoreWebView2NavigationCompletedEventArgs) ||
           (!first_runtime() &&
            IsEqualIID(iid, wv2::IID_ICoreWebView2NavigationCompletedEventArgs2));
  }

  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* value) override {
    if (value == nullptr) return E_POINTER;
    *value = status_ < 0 ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_WebErrorStatus(wv2::COREWEBVIEW2_WEB_ERROR_STATUS* value) override {
    if (value == nullptr) return E_POINTER;
    *value = static_cast<wv2::COREWEBVIEW2_WEB_ERROR_STATUS>(status_ < 0 ? 0 : status_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* value) override {
    if (value == nullptr) return E_POINTER;
    *value = id_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_HttpStatusCode(int* value) override {
    if (value == nullptr) return E_POINTER;
    *value = http_status_;
    return S_OK;
  }

 private:
  int status_;
  int http_status_;
  UINT64 id_;
};

class NewWindowArgs final
    : public ComObject<NewWindowArgs, wv2::ICoreWebView2NewWindowRequestedEventArgs> {
 public:
  explicit NewWindowArgs(std::wstring uri) : uri_(std::move(uri)) {}
  bool implements(REFIID iid) const {
    return IsEqualIID(iid, wv2::IID_ICoreWebView2NewWindowRequestedEventArgs);
  }
  bool handled() const { return handled_ != FALSE; }

  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    if (uri == nullptr) return E_POINTER;
    *uri = copy_out(uri_);
    return *uri != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE put_NewWindow(wv2::ICoreWebView2*) override {
    log_line("put_NewWindow");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NewWindow(wv2::ICoreWebView2** window) override {
    if (window == nullptr) return E_POINTER;
    *window = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
    handled_ = handled;
    return S_OK;
  }

 private:
  std::wstring uri_;
  BOOL handled_ = FALSE;
};

class WebMessageArgs final
    : public ComObject<WebMessageArgs, wv2::ICoreWebView2WebMessageReceivedEventArgs> {
 public:
  WebMessageArgs(std::wstring source, std::wstring message)
      : source_(std::move(source)), message_(std::move(message)) {}
  bool implements(REFIID iid) const {
    return IsEqualIID(iid, wv2::IID_ICoreWebView2WebMessageReceivedEventArgs);
  }

  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override {
    if (source == nullptr) return E_POINTER;
    *source = copy_out(source_);
    return *source != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  // The message as a JSON string (quotes and backslashes escaped; enough for the tests).
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override {
    if (json == nullptr) return E_POINTER;
    std::wstring quoted = L"\"";
    for (const wchar_t c : message_) {
      if (c == L'"' || c == L'\\') quoted += L'\\';
      quoted += c;
    }
    quoted += L'"';
    *json = copy_out(quoted);
    return *json != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* message) override {
    if (message == nullptr) return E_POINTER;
    *message = copy_out(message_);
    return *message != nullptr ? S_OK : E_OUTOFMEMORY;
  }

 private:
  std::wstring source_;
  std::wstring message_;
};

class ProcessFailedArgs final
    : public ComObject<ProcessFailedArgs, wv2::ICoreWebView2ProcessFailedEventArgs> {
 public:
  explicit ProcessFailedArgs(wv2::COREWEBVIEW2_PROCESS_FAILED_KIND kind) : kind_(kind) {}
  bool implements(REFIID iid) const {
    return IsEqualIID(iid, wv2::IID_ICoreWebView2ProcessFailedEventArgs);
  }
  HRESULT STDMETHODCALLTYPE
  get_ProcessFailedKind(wv2::COREWEBVIEW2_PROCESS_FAILED_KIND* kind) override {
    if (kind == nullptr) return E_POINTER;
    *kind = kind_;
    return S_OK;
  }

 private:
  wv2::COREWEBVIEW2_PROCESS_FAILED_KIND kind_;
};

class MoveFocusArgs final
    : public ComObject<MoveFocusArgs, wv2::ICoreWebView2MoveFocusRequestedEventArgs> {
 public:
  explicit MoveFocusArgs(wv2::COREWEBVIEW2_MOVE_FOCUS_REASON reason) : reason_(reason) {}
  bool implements(REFIID iid) const {
    return IsEqualIID(iid, wv2::IID_ICoreWebView2MoveFocusRequestedEventArgs);
  }
  bool handled() const { return handled_ != FALSE; }

  HRESULT STDMETHODCALLTYPE get_Reason(wv2::COREWEBVIEW2_MOVE_FOCUS_REASON* reason) override {
    if (reason == nullptr) return E_POINTER;
    *reason = reason_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override {
    if (handled == nullptr) return E_POINTER;
    *handled = handled_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
    handled_ = handled;
    return S_OK;
  }

 private:
  wv2::COREWEBVIEW2_MOVE_FOCUS_REASON reason_;
  BOOL handled_ = FALSE;
};

class AcceleratorKeyArgs final
    : public ComObject<AcceleratorKeyArgs, wv2::ICoreWebView2AcceleratorKeyPressedEventArgs> {
 public:
  AcceleratorKeyArgs(wv2::COREWEBVIEW2_KEY_EVENT_KIND kind, UINT key) : kind_(kind), key_(key) {}
  bool implements(REFIID iid) const {
    return IsEqualIID(iid, wv2::IID_ICoreWebView2AcceleratorKeyPressedEventArgs);
  }
  bool handled() const { return handled_ != FALSE; }

  HRESULT STDMETHODCALLTYPE get_KeyEventKind(wv2::COREWEBVIEW2_KEY_EVENT_KIND* kind) override {
    if (kind == nullptr) return E_POINTER;
    *kind = kind_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* key) override {
    if (key == nullptr) return E_POINTER;
    *key = key_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_KeyEventLParam(INT* lparam) override {
    if (lparam == nullptr) return E_POINTER;
    // A repeat count of one, and for a system key Alt's context code (bit 29).
    *lparam = kind_ == wv2::COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN ? 1 | (1 << 29) : 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  get_PhysicalKeyStatus(wv2::COREWEBVIEW2_PHYSICAL_KEY_STATUS* status) override {
    if (status == nullptr) return E_POINTER;
    *status = wv2::COREWEBVIEW2_PHYSICAL_KEY_STATUS{1, 0, FALSE, FALSE, FALSE, FALSE};
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override {
    if (handled == nullptr) return E_POINTER;
    *handled = handled_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
    handled_ = handled;
    return S_OK;
  }

 private:
  wv2::COREWEBVIEW2_KEY_EVENT_KIND kind_;
  UINT key_;
  BOOL handled_ = FALSE;
};

class DownloadStartingArgs final
    : public ComObject<DownloadStartingArgs, wv2::ICoreWebView2DownloadStartingEventArgs> {
 public:
  bool implements(REFIID iid) const {
    return IsEqualIID(iid, wv2::IID_ICoreWebView2DownloadStartingEventArgs);
  }
  bool cancelled() const { return cancel_ != FALSE; }
  bool handled() const { return handled_ != FALSE; }

  HRESULT STDMETHODCALLTYPE get_DownloadOperation(wv2::ICoreWebView2DownloadOperation**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* value) override {
    if (value == nullptr) return E_POINTER;
    *value = cancel_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override {
    cancel_ = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* value) override {
    if (value == nullptr) return E_POINTER;
    *value = copy_out(L"C:\\users\\user\\Downloads\\download");
    return *value != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* value) override {
    if (value == nullptr) return E_POINTER;
    *value = handled_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
    handled_ = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(wv2::ICoreWebView2Deferral**) override { return E_NOTIMPL; }

 private:
  BOOL cancel_ = FALSE;
  BOOL handled_ = FALSE;
};

class LaunchingExternalUriSchemeArgs final
    : public ComObject<LaunchingExternalUriSchemeArgs,
                       wv2::ICoreWebView2LaunchingExternalUriSchemeEventArgs> {
 public:
  explicit LaunchingExternalUriSchemeArgs(std::wstring uri) : uri_(std::move(uri)) {}
  bool implements(REFIID iid) const {
    return IsEqualIID(iid, wv2::IID_ICoreWebView2LaunchingExternalUriSchemeEventArgs);
  }
  bool cancelled() const { return cancel_ != FALSE; }

  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* value) override {
    if (value == nullptr) return E_POINTER;
    *value = copy_out(uri_);
    return *value != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  // A page's script started it, without a gesture.
  HRESULT STDMETHODCALLTYPE get_InitiatingOrigin(LPWSTR* value) override {
    if (value == nullptr) return E_POINTER;
    *value = copy_out(L"");
    return *value != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override {
    if (value == nullptr) return E_POINTER;
    *value = FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* value) override {
    if (value == nullptr) return E_POINTER;
    *value = cancel_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override {
    cancel_ = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(wv2::ICoreWebView2Deferral**) override { return E_NOTIMPL; }

 private:
  std::wstring uri_;
  BOOL cancel_ = FALSE;
};

// A permission request. It records what the handlers set and is settled (logged) when
// they return without a deferral or when the deferral they took completes.
class PermissionArgs final
    : public ComObject<PermissionArgs, wv2::ICoreWebView2PermissionRequestedEventArgs3> {
 public:
  PermissionArgs(wv2::COREWEBVIEW2_PERMISSION_KIND kind, std::wstring uri)
      : kind_(kind),
        uri_(std::move(uri)),
        first_only_(!variable(protocol::FIRST_PERMISSION_ARGS_ONLY_VARIABLE).empty() ||
                    first_runtime()) {}
  bool implements(REFIID iid) const {
    if (IsEqualIID(iid, wv2::IID_ICoreWebView2PermissionRequestedEventArgs)) return true;
    if (first_only_) return false;
    return IsEqualIID(iid, wv2::IID_ICoreWebView2PermissionRequestedEventArgs2) ||
           IsEqualIID(iid, wv2::IID_ICoreWebView2PermissionRequestedEventArgs3);
  }
  bool deferred() const { return deferred_; }
  bool completed() const { return completed_; }
  wv2::COREWEBVIEW2_PERMISSION_STATE state() const { return state_; }

  // Logs the request as it stands.
  void settle() {
    log_line(protocol::LOG_PERMISSION_REQUESTED + std::to_string(static_cast<int>(kind_)) + " " +
             to_utf8(uri_) + " state=" + std::to_string(static_cast<int>(state_)) +
             " handled=" + (handled_ ? "1" : "0") + " saves-in-profile=" + (saves_ ? "1" : "0") +
             " deferral=" + (deferred_ ? "completed" : "none"));
  }
  void complete() {
    if (completed_) {
      log_line(protocol::LOG_DEFERRAL_COMPLETED_AGAIN + std::to_string(static_cast<int>(kind_)) +
               " " + to_utf8(uri_));
      return;
    }
    completed_ = true;
    settle();
  }

  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    if (uri == nullptr) return E_POINTER;
    *uri = copy_out(uri_);
    return *uri != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE get_PermissionKind(wv2::COREWEBVIEW2_PERMISSION_KIND* kind) override {
    if (kind == nullptr) return E_POINTER;
    *kind = kind_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override {
    if (value == nullptr) return E_POINTER;
    *value = FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_State(wv2::COREWEBVIEW2_PERMISSION_STATE* state) override {
    if (state == nullptr) return E_POINTER;
    *state = state_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_State(wv2::COREWEBVIEW2_PERMISSION_STATE state) override {
    state_ = state;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(wv2::ICoreWebView2Deferral** deferral) override;
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override {
    if (handled == nullptr) return E_POINTER;
    *handled = handled_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
    handled_ = handled;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_SavesInProfile(BOOL* value) override {
    if (value == nullptr) return E_POINTER;
    *value = saves_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_SavesInProfile(BOOL value) override {
    saves_ = value;
    return S_OK;
  }

 private:
  wv2::COREWEBVIEW2_PERMISSION_KIND kind_;
  std::wstring uri_;
  bool first_only_;
  wv2::COREWEBVIEW2_PERMISSION_STATE state_ = wv2::COREWEBVIEW2_PERMISSION_STATE_DEFAULT;
  BOOL handled_ = FALSE;
  BOOL saves_ = TRUE;  // the runtime's default: the answer would be kept in the profile
  bool deferred_ = false;
  bool completed_ = false;
};

// A deferral of the arguments `Args`: Complete settles them (Args::complete).
template <class Args>
class Deferral final : public ComObject<Deferral<Args>, wv2::ICoreWebView2Deferral> {
 public:
  explicit Deferral(ComPtr<Args> args) : args_(std::move(args)) {}
  bool implements(REFIID iid) const { return IsEqualIID(iid, wv2::IID_ICoreWebView2Deferral); }
  HRESULT STDMETHODCALLTYPE Complete() override {
    args_->complete();
    return S_OK;
  }

 private:
  ComPtr<Args> args_;
};

HRESULT STDMETHODCALLTYPE PermissionArgs::GetDeferral(wv2::ICoreWebView2Deferral** deferral) {
  if (deferral == nullptr) return E_POINTER;
  deferred_ = true;
  *deferral = new Deferral<PermissionArgs>(ComPtr<PermissionArgs>::share(this));
  return S_OK;
}

class FrameInfo final : public ComObject<FrameInfo, wv2::ICoreWebView2FrameInfo> {
 public:
  explicit FrameInfo(std::wstring source) : source_(std::move(source)) {}
  bool implements(REFIID iid) const { return IsEqualIID(iid, wv2::IID_ICoreWebView2FrameInfo); }
  HRESULT STDMETHODCALLTYPE get_Name(LPWSTR* name) override {
    if (name == nullptr) return E_POINTER;
    *name = copy_out(L"");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override {
    if (source == nullptr) return E_POINTER;
    *source = copy_out(source_);
    return *source != nullptr ? S_OK : E_OUTOFMEMORY;
  }

 private:
  std::wstring source_;
};

// A getDisplayMedia call. Like a permission request, it is settled (logged) when the
// handlers return without a deferral or when the deferral they took completes.
class ScreenCaptureArgs final
    : public ComObject<ScreenCaptureArgs, wv2::ICoreWebView2ScreenCaptureStartingEventArgs> {
 public:
  // No frame (null OriginalSourceFrameInfo) when `frame` is empty.
  ScreenCaptureArgs(std::string raised, std::optional<std::wstring> frame)
      : raised_(std::move(raised)), frame_(std::move(frame)) {}
  bool implements(REFIID iid) const {
    return IsEqualIID(iid, wv2::IID_ICoreWebView2ScreenCaptureStartingEventArgs);
  }
  bool deferred() const { return deferred_; }
  bool completed() const { return completed_; }
  bool cancelled() const { return cancel_ != FALSE; }

  void settle() {
    log_line(protocol::LOG_SCREEN_CAPTURE_STARTING + raised_ + " cancel=" + (cancel_ ? "1" : "0") +
             " handled=" + (handled_ ? "1" : "0") +
             " deferral=" + (deferred_ ? "completed" : "none"));
  }
  void complete() {
    if (completed_) {
      log_line(std::string(protocol::LOG_DEFERRAL_COMPLETED_AGAIN) + "screen-capture " + raised_);
      return;
    }
    completed_ = true;
    settle();
  }

  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* value) override {
    if (value == nullptr) return E_POINTER;
    *value = cancel_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override {
    cancel_ = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* value) override {
    if (value == nullptr) return E_POINTER;
    *value = handled_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
    // The runtime reads Handled when a deferral is taken, not later.
    if (!deferred_) handled_ = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  get_OriginalSourceFrameInfo(wv2::ICoreWebView2FrameInfo** frame) override {
    if (frame == nullptr) return E_POINTER;
    *frame = frame_ ? new FrameInfo(*frame_) : nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(wv2::ICoreWebView2Deferral** deferral) override {
    if (deferral == nullptr) return E_POINTER;
    deferred_ = true;
    *deferral = new Deferral<ScreenCaptureArgs>(ComPtr<ScreenCaptureArgs>::share(this));
    return S_OK;
  }

 private:
  std::string raised_;
  std::optional<std::wstring> frame_;
  BOOL cancel_ = FALSE;
  BOOL handled_ = FALSE;
  bool deferred_ = false;
  bool completed_ = false;
};

// An iframe. It has every frame interface up to ICoreWebView2Frame7, as a current runtime's
// frames do, and records what the shell posts to its document.
class Frame final : public ComObject<Frame, wv2::ICoreWebView2Frame7> {
 public:
  explicit Frame(int number) : number_(number) {}
  bool implements(REFIID iid) const {
    return IsEqualIID(iid, wv2::IID_ICoreWebView2Frame) ||
           IsEqualIID(iid, wv2::IID_ICoreWebView2Frame2) ||
           IsEqualIID(iid, wv2::IID_ICoreWebView2Frame7);
  }
  int number() const { return number_; }

  // A frame inside this one: heard of by the handlers added through ICoreWebView2Frame7.
  void raise_child_frame_created(wv2::ICoreWebView2Frame* child);

  std::intptr_t raise_web_message_received(const std::wstring& source,
                                           const std::wstring& message) {
    if (web_message_handlers_.empty()) return protocol::NO_HANDLER;
    auto args = ComPtr<WebMessageArgs>::adopt(new WebMessageArgs(source, message));
    const std::size_t posted_before = posted_;
    invoke_all(web_message_handlers_, this, args.get());
    return static_cast<std::intptr_t>(posted_ - posted_before);
  }

  HRESULT STDMETHODCALLTYPE get_Name(LPWSTR* name) override {
    if (name == nullptr) return E_POINTER;
    *name = copy_out(L"frame" + std::to_wstring(number_));
    return *name != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE add_NameChanged(wv2::ICoreWebView2FrameNameChangedEventHandler*,
                                            wv2::EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_NameChanged(wv2::EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE AddHostObjectToScriptWithOrigins(LPCWSTR, VARIANT*, UINT32,
                                                             LPCWSTR*) override {
    log_line("AddHostObjectToScriptWithOrigins");
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_Destroyed(wv2::ICoreWebView2FrameDestroyedEventHandler*,
                                          wv2::EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_Destroyed(wv2::EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE IsDestroyed(BOOL* destroyed) override {
    if (destroyed == nullptr) return E_POINTER;
    *destroyed = FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  add_NavigationStarting(wv2::ICoreWebView2FrameNavigationStartingEventHandler*,
                         wv2::EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_NavigationStarting(wv2::EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_ContentLoading(wv2::ICoreWebView2FrameContentLoadingEventHandler*,
                                               wv2::EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_ContentLoading(wv2::EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  add_NavigationCompleted(wv2::ICoreWebView2FrameNavigationCompletedEventHandler*,
                          wv2::EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(wv2::EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_DOMContentLoaded(
      wv2::ICoreWebView2FrameDOMContentLoadedEventHandler*, wv2::EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_DOMContentLoaded(wv2::EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  ExecuteScript(LPCWSTR, wv2::ICoreWebView2ExecuteScriptCompletedHandler*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
    if (json == nullptr) return E_INVALIDARG;
    ++posted_;
    log_line(protocol::LOG_FRAME_POST_WEB_MESSAGE_AS_JSON + std::to_string(number_) + " " +
             to_utf8(json));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE
  add_WebMessageReceived(wv2::ICoreWebView2FrameWebMessageReceivedEventHandler* handler,
                         wv2::EventRegistrationToken* token) override {
    return keep_handler(web_message_handlers_, handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(wv2::EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  add_FrameCreated(wv2::ICoreWebView2FrameChildFrameCreatedEventHandler* handler,
                   wv2::EventRegistrationToken* token) override {
    return keep_handler(child_frame_handlers_, handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_FrameCreated(wv2::EventRegistrationToken) override {
    return E_NOTIMPL;
  }

 private:
  int number_;
  std::vector<ComPtr<wv2::ICoreWebView2FrameWebMessageReceivedEventHandler>> web_message_handlers_;
  std::vector<ComPtr<wv2::ICoreWebView2FrameChildFrameCreatedEventHandler>> child_frame_handlers_;
  std::size_t posted_ = 0;  // messages posted to the frame's document so far
};

class FrameCreatedArgs final
    : public ComObject<FrameCreatedArgs, wv2::ICoreWebView2FrameCreatedEventArgs> {
 public:
  explicit FrameCreatedArgs(ComPtr<wv2::ICoreWebView2Frame> frame) : frame_(std::move(frame)) {}
  bool implements(REFIID iid) const {
    return IsEqualIID(iid, wv2::IID_ICoreWebView2FrameCreatedEventArgs);
  }
  HRESULT STDMETHODCALLTYPE get_Frame(wv2::ICoreWebView2Frame** frame) override {
    if (frame == nullptr) return E_POINTER;
    frame_->AddRef();
    *frame = frame_.get();
    return S_OK;
  }

 private:
  ComPtr<wv2::ICoreWebView2Frame> frame_;
};

void Frame::raise_child_frame_created(wv2::ICoreWebView2Frame* child) {
  auto args = ComPtr<FrameCreatedArgs>::adopt(
      new FrameCreatedArgs(ComPtr<wv2::ICoreWebView2Frame>::share(child)));
  invoke_all(child_frame_handlers_, this, args.get());
}

// What a closed web view or controller answers, as the runtime's do.
constexpr HRESULT CLOSED = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);

class Environment;

class WebView final : public ComObject<WebView, wv2::ICoreWebView2> {
 public:
  explicit WebView(HWND control) : control_(control) {}
  bool implements(REFIID iid) const { return IsEqualIID(iid, wv2::IID_ICoreWebView2); }
  // ICoreWebView2_4 and ICoreWebView2_18 are separate objects that forward to this one, as
  // a newer runtime's web view answers for them.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;

  HRESULT add_notification_received(wv2::ICoreWebView2NotificationReceivedEventHandler* handler,
                                    wv2::EventRegistrationToken* token) {
    if (closed_) return CLOSED;
    return keep_handler(notification_handlers_, handler, token);
  }

  // The page showed a notification: NotificationReceived, whose args the shell does not read
  // (null here). Answers 1 once the handlers heard of it.
  std::intptr_t raise_notification_received() {
    if (closed_ || notification_handlers_.empty()) return protocol::NO_HANDLER;
    invoke_all(notification_handlers_, this,
               static_cast<wv2::ICoreWebView2NotificationReceivedEventArgs*>(nullptr));
    return 1;
  }

  HRESULT add_launching_external_uri_scheme(
      wv2::ICoreWebView2LaunchingExternalUriSchemeEventHandler* handler,
      wv2::EventRegistrationToken* token) {
    if (closed_) return CLOSED;
    return keep_handler(external_scheme_handlers_, handler, token,
                        "add_LaunchingExternalUriScheme");
  }

  std::intptr_t raise_launching_external_uri_scheme(const std::wstring& uri) {
    if (closed_ || external_scheme_handlers_.empty()) return protocol::NO_HANDLER;
    auto args =
        ComPtr<LaunchingExternalUriSchemeArgs>::adopt(new LaunchingExternalUriSchemeArgs(uri));
    invoke_all(external_scheme_handlers_, this, args.get());
    log_line(protocol::LOG_LAUNCHING_EXTERNAL_URI_SCHEME + to_utf8(uri) +
             (args->cancelled() ? " cancel=1" : " cancel=0"));
    return args->cancelled() ? 1 : 0;
  }

  HRESULT add_download_starting(wv2::ICoreWebView2DownloadStartingEventHandler* handler,
                                wv2::EventRegistrationToken* token) {
    if (closed_) return CLOSED;
    return keep_handler(download_handlers_, handler, token, "add_DownloadStarting");
  }

  // What the handlers left of the runtime's own handling of a new download.
  std::intptr_t raise_download_starting(const std::wstring& uri) {
    if (closed_) return protocol::NO_HANDLER;
    auto args = ComPtr<DownloadStartingArgs>::adopt(new DownloadStartingArgs());
    invoke_all(download_handlers_, this, args.get());
    log_line(protocol::LOG_DOWNLOAD_STARTING + to_utf8(uri) +
             (args->cancelled() ? " cancel=1" : " cancel=0") +
             (args->handled() ? " handled=1" : " handled=0"));
    log_event("DownloadStarting", to_utf8(uri));
    return (args->cancelled() ? protocol::DOWNLOAD_CANCELLED : 0) |
           (args->handled() ? protocol::DOWNLOAD_UI_HIDDEN : 0);
  }

  wv2::COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL memory_usage_target_level() const {
    return memory_level_;
  }
  HRESULT set_memory_usage_target_level(wv2::COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL level) {
    if (closed_) return CLOSED;
    if (level != wv2::COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL_NORMAL &&
        level != wv2::COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL_LOW) {
      return E_INVALIDARG;
    }
    memory_level_ = level;
    log_line(protocol::LOG_MEMORY_USAGE_TARGET_LEVEL + std::to_string(static_cast<int>(level)));
    return S_OK;
  }

  HRESULT show_print_ui(wv2::COREWEBVIEW2_PRINT_DIALOG_KIND kind) {
    if (closed_) return CLOSED;
    log_line(protocol::LOG_SHOW_PRINT_UI + std::to_string(static_cast<int>(kind)));
    return S_OK;
  }

  HRESULT add_frame_created(wv2::ICoreWebView2FrameCreatedEventHandler* handler,
                            wv2::EventRegistrationToken* token) {
    if (closed_) return CLOSED;
    return keep_handler(frame_created_handlers_, handler, token, "add_FrameCreated");
  }

  // A new iframe in the top-level document (parent 0) or in frame `parent`.
  std::intptr_t raise_frame_created(std::size_t parent) {
    if (closed_ || parent > frames_.size()) return 0;
    auto frame = ComPtr<Frame>::adopt(new Frame(static_cast<int>(frames_.size() + 1)));
    frames_.push_back(frame);
    if (parent == 0) {
      auto args = ComPtr<FrameCreatedArgs>::adopt(
          new FrameCreatedArgs(ComPtr<wv2::ICoreWebView2Frame>::share(
              static_cast<wv2::ICoreWebView2Frame*>(frame.get()))));
      invoke_all(frame_created_handlers_, this, args.get());
    } else {
      frames_[parent - 1]->raise_child_frame_created(frame.get());
    }
    return frame->number();
  }

  std::intptr_t raise_frame_web_message_received(std::size_t number, const std::wstring& source,
                                                 const std::wstring& message) {
    if (closed_ || number == 0 || number > frames_.size()) return protocol::NO_HANDLER;
    const auto frame = frames_[number - 1];
    return frame->raise_web_message_received(source, message);
  }

  // A page asks for a permission: the state set once the handlers returned, or
  // PERMISSION_DEFERRED while their deferral is open.
  std::intptr_t raise_permission_requested(wv2::COREWEBVIEW2_PERMISSION_KIND kind,
                                           const std::wstring& uri) {
    if (closed_ || permission_handlers_.empty()) return protocol::NO_PERMISSION_HANDLER;
    auto args = ComPtr<PermissionArgs>::adopt(new PermissionArgs(kind, uri));
    invoke_all(permission_handlers_, this, args.get());
    if (!args->deferred()) args->settle();
    const bool open = args->deferred() && !args->completed();
    log_event("PermissionRequested",
              "kind=" + std::to_string(static_cast<int>(kind)) + " " + to_utf8(uri) +
                  (open ? std::string(" deferred") : " state=" + std::to_string(args->state())));
    if (open) return protocol::PERMISSION_DEFERRED;
    return args->state();
  }

  HRESULT add_screen_capture_starting(wv2::ICoreWebView2ScreenCaptureStartingEventHandler* handler,
                                      wv2::EventRegistrationToken* token) {
    if (closed_) return CLOSED;
    return keep_handler(screen_capture_handlers_, handler, token, "add_ScreenCaptureStarting");
  }

  // A page calls getDisplayMedia: cancelled or not once the handlers returned, or
  // PERMISSION_DEFERRED while their deferral is open.
  std::intptr_t raise_screen_capture_starting(const std::wstring& payload) {
    if (closed_ || screen_capture_handlers_.empty()) return protocol::NO_PERMISSION_HANDLER;
    const std::string raised = to_utf8(payload);
    std::optional<std::wstring> frame;
    if (raised != protocol::NO_SOURCE_FRAME) frame = payload;
    auto args = ComPtr<ScreenCaptureArgs>::adopt(new ScreenCaptureArgs(raised, std::move(frame)));
    invoke_all(screen_capture_handlers_, this, args.get());
    if (!args->deferred()) args->settle();
    if (args->deferred() && !args->completed()) return protocol::PERMISSION_DEFERRED;
    return args->cancelled() ? 1 : 0;
  }

  // Drops every handler, as Close does on the real controller.
  void close() {
    permission_handlers_.clear();
    screen_capture_handlers_.clear();
    frame_created_handlers_.clear();
    frames_.clear();
    navigation_handlers_.clear();
    navigation_completed_handlers_.clear();
    frame_navigation_handlers_.clear();
    new_window_handlers_.clear();
    web_message_handlers_.clear();
    process_failed_handlers_.clear();
    accelerator_key_handlers_.clear();
    move_focus_handlers_.clear();
    external_scheme_handlers_.clear();
    download_handlers_.clear();
    closed_ = true;
  }
  bool closed() const { return closed_; }

  // A process failed. The browser process takes the web view with it: closed afterwards.
  std::intptr_t raise_process_failed(wv2::COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
    if (closed_ || process_failed_handlers_.empty()) return protocol::NO_HANDLER;
    log_line(protocol::LOG_PROCESS_FAILED + std::to_string(static_cast<int>(kind)));
    log_event("ProcessFailed", "kind=" + std::to_string(static_cast<int>(kind)));
    if (kind == wv2::COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) closed_ = true;
    auto args = ComPtr<ProcessFailedArgs>::adopt(new ProcessFailedArgs(kind));
    invoke_all(process_failed_handlers_, this, args.get());
    if (closed_) close();
    return 1;
  }

  // Keeps the controller's accelerator key handlers: the control window reaches this object.
  HRESULT keep_accelerator_key_handler(wv2::ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                                       wv2::EventRegistrationToken* token) {
    if (closed_) return CLOSED;
    return keep_handler(accelerator_key_handlers_, handler, token, "add_AcceleratorKeyPressed");
  }

  HRESULT keep_move_focus_handler(wv2::ICoreWebView2MoveFocusRequestedEventHandler* handler,
                                  wv2::EventRegistrationToken* token) {
    if (closed_) return CLOSED;
    return keep_handler(move_focus_handlers_, handler, token, "add_MoveFocusRequested");
  }

  // Tab went past the page's last element (reason NEXT) or before its first (PREVIOUS):
  // answers 1 when a handler took the focus, 0 when the runtime would go round the page.
  std::intptr_t raise_move_focus_requested(wv2::COREWEBVIEW2_MOVE_FOCUS_REASON reason) {
    if (closed_ || move_focus_handlers_.empty()) return protocol::NO_HANDLER;
    auto args = ComPtr<MoveFocusArgs>::adopt(new MoveFocusArgs(reason));
    invoke_all(move_focus_handlers_, static_cast<wv2::ICoreWebView2Controller*>(nullptr),
               args.get());
    log_line(protocol::LOG_MOVE_FOCUS_REQUESTED + std::to_string(static_cast<int>(reason)) +
             (args->handled() ? " handled=1" : " handled=0"));
    return args->handled() ? 1 : 0;
  }

  // A key goes down in the page with the modifiers of `modifiers` ("ctrl", "shift", "alt")
  // held, as this thread's keyboard state: answers 1 when a handler took it.
  std::intptr_t raise_accelerator_key_pressed(UINT key, const std::wstring& modifiers,
                                              bool released = false) {
    if (closed_ || accelerator_key_handlers_.empty()) return protocol::NO_HANDLER;
    BYTE saved[256]{};
    GetKeyboardState(saved);
    BYTE held[256]{};
    std::memcpy(held, saved, sizeof(held));
    held[VK_CONTROL] = modifiers.find(L"ctrl") != std::wstring::npos ? 0x80 : 0;
    held[VK_SHIFT] = modifiers.find(L"shift") != std::wstring::npos ? 0x80 : 0;
    held[VK_MENU] = modifiers.find(L"alt") != std::wstring::npos ? 0x80 : 0;
    SetKeyboardState(held);
    const bool system = held[VK_MENU] != 0;
    const auto kind = released ? (system ? wv2::COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_UP
                                         : wv2::COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP)
                               : (system ? wv2::COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN
                                         : wv2::COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN);
    auto args = ComPtr<AcceleratorKeyArgs>::adopt(new AcceleratorKeyArgs(kind, key));
    invoke_all(accelerator_key_handlers_, static_cast<wv2::ICoreWebView2Controller*>(nullptr),
               args.get());
    SetKeyboardState(saved);
    log_line(protocol::LOG_ACCELERATOR_KEY_PRESSED + std::to_string(key) +
             (args->handled() ? " handled=1" : " handled=0"));
    log_event("AcceleratorKeyPressed", "kind=" + std::to_string(static_cast<int>(kind)) +
                                           " key=" + std::to_string(key) +
                                           (args->handled() ? " handled=1" : " handled=0"));
    return args->handled() ? 1 : 0;
  }

  // A page posts a string message; the answer is how many messages the handlers posted back.
  std::intptr_t raise_web_message_received(const std::wstring& source,
                                           const std::wstring& message) {
    if (closed_ || web_message_handlers_.empty()) return protocol::NO_HANDLER;
    auto args = ComPtr<WebMessageArgs>::adopt(new WebMessageArgs(source, message));
    const std::size_t posted_before = posted_;
    invoke_all(web_message_handlers_, this, args.get());
    return static_cast<std::intptr_t>(posted_ - posted_before);
  }

  // A redirect keeps the navigation's id and says so in IsRedirected.
  std::intptr_t raise_navigation_starting(const std::wstring& uri, bool redirect = false) {
    if (closed_ || navigation_handlers_.empty()) return protocol::NO_HANDLER;
    // Every main-frame navigation has an id of its own; NavigationCompleted names it.
    const UINT64 under_way = navigation_id_;
    if (!redirect) navigation_id_ = ++navigations_;
    auto args = ComPtr<NavigationStartingArgs>::adopt(
        new NavigationStartingArgs(uri, navigation_id_, redirect));
    invoke_all(navigation_handlers_, this, args.get());
    log_line(protocol::LOG_NAVIGATION_STARTING + to_utf8(uri) +
             (args->cancelled() ? " cancel=1" : " cancel=0"));
    log_event("NavigationStarting", to_utf8(uri) + " id=" + std::to_string(navigation_id_) +
                                        (redirect ? " redirected=1" : " redirected=0") +
                                        (args->cancelled() ? " cancel=1" : " cancel=0"));
    // A main-frame navigation that goes ahead becomes the page shown. One the host cancels
    // is as if it never happened: the navigation under way before it stays the latest.
    refused_id_ = args->cancelled() ? navigation_id_ : 0;
    if (!args->cancelled()) source_ = uri;
    if (args->cancelled() && !redirect) navigation_id_ = under_way;
    return args->cancelled() ? 1 : 0;
  }

  // The latest main-frame navigation ends: "ok", or the status of its failure in decimal,
  // with the response's HTTP status after a space where it got one ("9 204").
  std::intptr_t raise_navigation_completed(const std::wstring& outcome) {
    if (closed_ || navigation_completed_handlers_.empty()) return protocol::NO_HANDLER;
    wchar_t* rest = nullptr;
    const int status =
        outcome == L"ok" ? -1 : static_cast<int>(std::wcstol(outcome.c_str(), &rest, 10));
    const int http_status =
        outcome == L"ok" ? 200 : static_cast<int>(std::wcstol(rest, nullptr, 10));
    complete_navigation(navigation_id_, status, http_status);
    return 1;
  }

  // A main-frame navigation that became a download, as the runtime reports it: its
  // NavigationCompleted (IsSuccess FALSE, CONNECTION_ABORTED, no HTTP status), then, from
  // the loop, DownloadStarting. Answers as NavigationStarting.
  std::intptr_t raise_main_frame_download(const std::wstring& uri) {
    return raise_aborted_navigation(uri, 0, true);
  }

  // An answer without content ("204 URI", "205 URI"): the page stays, and the navigation
  // ends with IsSuccess FALSE, CONNECTION_ABORTED and the answer's status, from the loop.
  std::intptr_t raise_no_content_answer(const std::wstring& payload) {
    const std::size_t space = payload.find(L' ');
    if (space == std::wstring::npos) return protocol::NO_HANDLER;
    const int http_status = static_cast<int>(std::wcstol(payload.c_str(), nullptr, 10));
    return raise_aborted_navigation(payload.substr(space + 1), http_status, false);
  }

  // A main-frame navigation to `uri` that leaves the page shown as it is: it starts, then
  // ends from the loop with IsSuccess FALSE, CONNECTION_ABORTED and `http_status` (0: none),
  // followed, for a download, by DownloadStarting. Answers as NavigationStarting.
  std::intptr_t raise_aborted_navigation(const std::wstring& uri, int http_status, bool download) {
    const std::wstring shown = source_;
    const std::intptr_t answer = raise_navigation_starting(uri);
    if (answer != 0) return answer;
    source_ = shown;  // the page shown stays
    const UINT64 id = navigation_id_;
    auto self = ComPtr<WebView>::share(this);
    post_callback(control_, [self, uri, id, http_status, download] {
      self->complete_navigation(id, wv2::COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED,
                                http_status);
      if (download) {
        post_callback(self->control_, [self, uri] { self->raise_download_starting(uri); });
      }
    });
    return 0;
  }

  // A navigation that ends cancelled: "URI" alone is stopped; "URI\nNEXT" is replaced by a
  // navigation to NEXT, which starts before the first one's NavigationCompleted
  // (OPERATION_CANCELED) and stays under way. Answers 1 once the handlers heard of it all.
  std::intptr_t raise_cancelled_navigation(const std::wstring& payload) {
    const std::size_t line_feed = payload.find(L'\n');
    if (raise_navigation_starting(payload.substr(0, line_feed)) != 0) return protocol::NO_HANDLER;
    const UINT64 first = navigation_id_;
    if (line_feed != std::wstring::npos &&
        raise_navigation_starting(payload.substr(line_feed + 1)) != 0) {
      return protocol::NO_HANDLER;
    }
    complete_navigation(first, wv2::COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, 0);
    return 1;
  }

  // One event of a replayed sequence. It answers false when the host refused what it
  // raised (a cancelled NavigationStarting): the rest of the sequence then does not come,
  // and `refused` raises what the runtime raises instead.
  struct Step {
    std::function<bool()> run;
    std::function<void()> refused;
  };
  // The main-frame navigation a sequence is about: its id once started, and whether its
  // NavigationCompleted came. Another navigation started meanwhile replaces it.
  struct Navigation {
    UINT64 id = 0;
    bool ended = false;
  };
  using Shared = std::shared_ptr<Navigation>;

  // Replays the named sequence of double_protocol.h's RAISE_SEQUENCE, one event per turn
  // of the loop as the runtime's arrive. Answers 1 when it is under way, NO_HANDLER for a
  // name or payload it does not know.
  std::intptr_t replay(const std::wstring& payload) {
    if (closed_) return protocol::NO_HANDLER;
    std::vector<std::wstring> words;
    for (std::size_t at = 0; at <= payload.size();) {
      const std::size_t space = std::min(payload.find(L' ', at), payload.size());
      if (space > at) words.push_back(payload.substr(at, space - at));
      at = space + 1;
    }
    if (words.empty()) return protocol::NO_HANDLER;
    auto navigation = std::make_shared<Navigation>();
    auto steps = sequence_steps(to_utf8(words[0]), words, navigation);
    if (!steps) return protocol::NO_HANDLER;
    run_steps(std::make_shared<std::vector<Step>>(std::move(*steps)), navigation, 0,
              to_utf8(words[0]));
    return 1;
  }

  std::optional<std::vector<Step>> sequence_steps(const std::string& name,
                                                  const std::vector<std::wstring>& words,
                                                  const Shared& navigation) {
    const auto word = [&](std::size_t index) {
      return index < words.size() ? words[index] : std::wstring();
    };
    const auto number = [&](std::size_t index) {
      return static_cast<int>(std::wcstol(word(index).c_str(), nullptr, 10));
    };
    std::vector<Step> steps;
    if (name == "load" && words.size() == 2) {
      steps.push_back(starting(navigation, word(1)));
      append_commit(steps, navigation, 200);
    } else if (name == "loaded") {
      navigation->id = navigation_id_;
      append_commit(steps, navigation, words.size() > 1 ? number(1) : 200);
    } else if (name == "redirect" && words.size() == 3) {
      steps.push_back(starting(navigation, word(1)));
      steps.push_back(starting(navigation, word(2), true));
      append_commit(steps, navigation, 200);
    } else if (name == "http-error" && words.size() == 3) {
      steps.push_back(starting(navigation, word(2)));
      append_commit(steps, navigation, number(1));
    } else if (name == "unreachable" && words.size() == 3) {
      steps.push_back(starting(navigation, word(2)));
      append_failure(steps, navigation, number(1));
    } else if (name == "failed" && words.size() == 2) {
      navigation->id = navigation_id_;
      append_failure(steps, navigation, number(1));
    } else if (name == "download" && words.size() == 2) {
      append_aborted(steps, navigation, word(1), 0);
      steps.push_back(step([this, uri = word(1)] { raise_download_starting(uri); }));
    } else if (name == "no-content" && words.size() == 3) {
      append_aborted(steps, navigation, word(2), number(1));
    } else if (name == "stopped" && words.size() == 2) {
      steps.push_back(starting(navigation, word(1)));
      steps.push_back(ending(navigation, wv2::COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, 0));
    } else if (name == "replaced" && words.size() == 3) {
      steps.push_back(starting(navigation, word(1)));
      // The next navigation starts before the first one's end, which then names the first.
      auto first = std::make_shared<UINT64>(0);
      const Step next = starting(navigation, word(2));
      steps.push_back({[navigation, first, run = next.run] {
                         *first = navigation->id;
                         return run();
                       },
                       // Refused, the next is as if it never happened: the first goes on.
                       next.refused});
      steps.push_back(step([this, first] {
        complete_navigation(*first, wv2::COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, 0);
      }));
      append_commit(steps, navigation, 200);
    } else if (name == "same-document" && words.size() == 2) {
      // A fragment or history.pushState: no NavigationStarting, the Source changes.
      steps.push_back(step([this, uri = word(1)] {
        source_ = uri;
        log_event("SourceChanged", "new-document=0");
      }));
      steps.push_back(step([] { log_event("HistoryChanged"); }));
    } else if (name == "frame-load" && words.size() == 2) {
      steps.push_back({[this, uri = word(1)] { return raise_frame_navigation_starting(uri) != 1; },
                       [] { log_event("FrameNavigationCompleted", "success=0 status=14"); }});
      steps.push_back(step([] { log_event("FrameNavigationCompleted", "success=1 status=0"); }));
    } else if (name == "new-window" && words.size() == 2) {
      steps.push_back(step([this, uri = word(1)] {
        // Neither Handled nor NewWindow set: the runtime opens the page in a popup.
        if (raise_new_window_requested(uri) == 0) log_event("PopupOpened", to_utf8(uri));
      }));
    } else if (const auto kind = process_failure_kind(name); kind && words.size() == 1) {
      steps.push_back(step([this, kind = *kind] { raise_process_failed(kind); }));
      // An unresponsive page is reported again while it stays so.
      if (*kind == wv2::COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE) {
        steps.push_back(step([this, kind = *kind] { raise_process_failed(kind); }));
      }
    } else if (name == "key" && words.size() >= 2) {
      std::wstring modifiers;
      for (std::size_t index = 2; index < words.size(); ++index) modifiers += words[index] + L" ";
      const UINT key = static_cast<UINT>(number(1));
      steps.push_back(
          step([this, key, modifiers] { raise_accelerator_key_pressed(key, modifiers); }));
      steps.push_back(
          step([this, key, modifiers] { raise_accelerator_key_pressed(key, modifiers, true); }));
    } else if (name == "permission" && words.size() == 3) {
      steps.push_back(step([this, kind = number(1), uri = word(2)] {
        raise_permission_requested(static_cast<wv2::COREWEBVIEW2_PERMISSION_KIND>(kind), uri);
      }));
    } else {
      return std::nullopt;
    }
    return steps;
  }

  static std::optional<wv2::COREWEBVIEW2_PROCESS_FAILED_KIND> process_failure_kind(
      const std::string& name) {
    if (name == "browser-process-exited")
      return wv2::COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
    if (name == "render-process-exited")
      return wv2::COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED;
    if (name == "render-process-unresponsive")
      return wv2::COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE;
    if (name == "frame-render-process-exited")
      return wv2::COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED;
    return std::nullopt;
  }

  static Step step(std::function<void()> run) {
    return {[run = std::move(run)] {
              run();
              return true;
            },
            {}};
  }

  // A main-frame NavigationStarting (a redirect keeps the id); refused, the navigation
  // ends as cancelled.
  Step starting(const Shared& navigation, const std::wstring& uri, bool redirect = false) {
    return {[this, navigation, uri, redirect] {
              if (raise_navigation_starting(uri, redirect) != 0) return false;
              navigation->id = navigation_id_;
              return true;
            },
            [this] {
              complete_navigation(refused_id_,
                                  wv2::COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, 0);
            }};
  }

  Step ending(const Shared& navigation, int status, int http_status) {
    return step([this, navigation, status, http_status] {
      navigation->ended = true;
      complete_navigation(navigation->id, status, http_status);
    });
  }

  // The rest of a navigation that got a document: an HTTP status of 400 or more ends it
  // with IsSuccess FALSE (WebErrorStatus UNKNOWN), the document being the server's page.
  void append_commit(std::vector<Step>& steps, const Shared& navigation, int http_status) {
    steps.push_back(step([] { log_event("SourceChanged", "new-document=1"); }));
    steps.push_back(step([navigation] {
      log_event("ContentLoading", "id=" + std::to_string(navigation->id) + " error-page=0");
    }));
    steps.push_back(step([] { log_event("HistoryChanged"); }));
    steps.push_back(step(
        [navigation] { log_event("DOMContentLoaded", "id=" + std::to_string(navigation->id)); }));
    steps.push_back(ending(navigation,
                           http_status >= 400 ? wv2::COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN : -1,
                           http_status));
  }

  // The rest of a navigation that failed before any response: WebView2's error page loads.
  void append_failure(std::vector<Step>& steps, const Shared& navigation, int status) {
    steps.push_back(step([navigation] {
      log_event("ContentLoading", "id=" + std::to_string(navigation->id) + " error-page=1");
    }));
    steps.push_back(ending(navigation, status, 0));
  }

  // A navigation that leaves the page shown as it is (a download, an answer without
  // content): it ends with IsSuccess FALSE and CONNECTION_ABORTED.
  void append_aborted(std::vector<Step>& steps, const Shared& navigation, const std::wstring& uri,
                      int http_status) {
    const Step start = starting(navigation, uri);
    steps.push_back({[this, run = start.run] {
                       const std::wstring shown = source_;
                       if (!run()) return false;
                       source_ = shown;
                       return true;
                     },
                     start.refused});
    steps.push_back(
        ending(navigation, wv2::COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, http_status));
  }

  // Runs step `next` from the loop and the one after it on the next turn; the sequence's
  // end is logged once nothing more comes, for the tests to wait on. A navigation of the
  // sequence that another one replaced meanwhile ends there, cancelled, as the runtime
  // ends it.
  void run_steps(std::shared_ptr<std::vector<Step>> steps, Shared navigation, std::size_t next,
                 std::string name) {
    auto self = ComPtr<WebView>::share(this);
    post_callback(control_, [self, steps, navigation, next, name] {
      if (self->closed_ || next >= steps->size()) {
        log_line(protocol::LOG_SEQUENCE_END + name);
      } else if (navigation->id != 0 && !navigation->ended &&
                 navigation->id != self->navigation_id_) {
        navigation->ended = true;
        self->complete_navigation(navigation->id,
                                  wv2::COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, 0);
        log_line(protocol::LOG_SEQUENCE_END + name);
      } else if ((*steps)[next].run()) {
        self->run_steps(steps, navigation, next + 1, name);
      } else {
        if ((*steps)[next].refused) (*steps)[next].refused();
        log_line(protocol::LOG_SEQUENCE_END + name);
      }
    });
  }

  // NavigationCompleted for navigation `id`: a negative status for a success.
  void complete_navigation(UINT64 id, int status, int http_status) {
    if (closed_) return;
    log_line(protocol::LOG_NAVIGATION_COMPLETED +
             (status < 0 ? std::string("ok") : std::to_string(status)) +
             " http=" + std::to_string(http_status) + " id=" + std::to_string(id));
    log_event(
        "NavigationCompleted",
        "id=" + std::to_string(id) +
            (status < 0 ? " success=1 status=0" : " success=0 status=" + std::to_string(status)) +
            " http=" + std::to_string(http_status));
    auto args = ComPtr<NavigationCompletedArgs>::adopt(
        new NavigationCompletedArgs(status, http_status, id));
    invoke_all(navigation_completed_handlers_, this, args.get());
  }

  // A frame's navigation: the same arguments, through the frame handlers.
  std::intptr_t raise_frame_navigation_starting(const std::wstring& uri) {
    if (closed_ || frame_navigation_handlers_.empty()) return protocol::NO_HANDLER;
    auto args = ComPtr<NavigationStartingArgs>::adopt(new NavigationStartingArgs(uri, 0));
    invoke_all(frame_navigation_handlers_, this, args.get());
    log_line(protocol::LOG_FRAME_NAVIGATION_STARTING + to_utf8(uri) +
             (args->cancelled() ? " cancel=1" : " cancel=0"));
    log_event("FrameNavigationStarting",
              to_utf8(uri) + (args->cancelled() ? " cancel=1" : " cancel=0"));
    return args->cancelled() ? 1 : 0;
  }

  // The page set its title: DocumentTitle reads it, then DocumentTitleChanged is raised,
  // with no args, as the runtime does.
  std::intptr_t raise_document_title_changed(const std::wstring& title) {
    if (closed_ || title_handlers_.empty()) return protocol::NO_HANDLER;
    title_ = title;
    invoke_all(title_handlers_, this, static_cast<IUnknown*>(nullptr));
    return 1;
  }

  std::intptr_t raise_new_window_requested(const std::wstring& uri) {
    if (closed_ || new_window_handlers_.empty()) return protocol::NO_HANDLER;
    auto args = ComPtr<NewWindowArgs>::adopt(new NewWindowArgs(uri));
    invoke_all(new_window_handlers_, this, args.get());
    log_line(protocol::LOG_NEW_WINDOW_REQUESTED + to_utf8(uri) +
             (args->handled() ? " handled=1" : " handled=0"));
    log_event("NewWindowRequested", to_utf8(uri) + (args->handled() ? " handled=1" : " handled=0"));
    return args->handled() ? 1 : 0;
  }

  HRESULT STDMETHODCALLTYPE get_Settings(wv2::ICoreWebView2Settings** settings) override {
    if (settings == nullptr) return E_POINTER;
    settings_->AddRef();
    *settings = settings_.get();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override {
    if (uri == nullptr) return E_POINTER;
    if (closed_) return CLOSED;
    *uri = copy_out(source_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    if (uri == nullptr) return E_INVALIDARG;
    if (closed_) return CLOSED;
    log_line(protocol::LOG_NAVIGATE + to_utf8(uri));
    // Like the runtime, the navigation's NavigationStarting comes later, from the loop.
    auto self = ComPtr<WebView>::share(this);
    post_callback(control_,
                  [self, target = std::wstring(uri)] { self->raise_navigation_starting(target); });
    return S_OK;
  }
  // The runtime reports the navigation as a data: URL of the text; the page shown is then
  // about:blank.
  HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) override {
    if (html == nullptr) return E_INVALIDARG;
    if (closed_) return CLOSED;
    std::string text = to_utf8(html);
    for (char& c : text) c = c == '\n' || c == '\r' ? ' ' : c;
    log_line(protocol::LOG_NAVIGATE_TO_STRING + text);
    auto navigation = std::make_shared<Navigation>();
    std::vector<Step> steps;
    const Step start =
        starting(navigation, L"data:text/html;charset=utf-8;base64,PCFET0NUWVBFPg==");
    steps.push_back({[this, run = start.run] {
                       if (!run()) return false;
                       source_ = L"about:blank";
                       return true;
                     },
                     start.refused});
    append_commit(steps, navigation, 0);  // no HTTP request: HttpStatusCode 0
    run_steps(std::make_shared<std::vector<Step>>(std::move(steps)), navigation, 0,
              "navigate-to-string");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  add_NavigationStarting(wv2::ICoreWebView2NavigationStartingEventHandler* handler,
                         wv2::EventRegistrationToken* token) override {
    return keep_handler(navigation_handlers_, handler, token, "add_NavigationStarting");
  }
  HRESULT STDMETHODCALLTYPE remove_NavigationStarting(wv2::EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_ContentLoading(wv2::ICoreWebView2ContentLoadingEventHandler*,
                                               wv2::EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_ContentLoading(wv2::EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_SourceChanged(wv2::ICoreWebView2SourceChangedEventHandler*,
                                              wv2::EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_SourceChanged(wv2::EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_HistoryChanged(wv2::ICoreWebView2HistoryChangedEventHandler*,
                                               wv2::EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_HistoryChanged(wv2::EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  add_NavigationCompleted(wv2::ICoreWebView2NavigationCompletedEventHandler* handler,
                          wv2::EventRegistrationToken* token) override {
    return keep_handler(navigation_completed_handlers_, handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(wv2::EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  add_FrameNavigationStarting(wv2::ICoreWebView2NavigationStartingEventHandler* handler,
                              wv2::EventRegistrationToken* token) override {
    return keep_handler(frame_navigation_handlers_, handler, token, "add_FrameNavigationStarting");
  }
  HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(wv2::EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted(
      wv2::ICoreWebView2NavigationCompletedEventHandler*, wv2::EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(wv2::EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(
      wv2::ICoreWebView2ScriptDialogOpeningEventHandler*, wv2::EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(wv2::EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  add_PermissionRequested(wv2::ICoreWebView2PermissionRequestedEventHandler* handler,
                          wv2::EventRegistrationToken* token) override {
    if (closed_) return CLOSED;
    return keep_handler(permission_handlers_, handler, token, "add_PermissionRequested");
  }
  HRESULT STDMETHODCALLTYPE remove_PermissionRequested(wv2::EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(wv2::ICoreWebView2ProcessFailedEventHandler* handler,
                                              wv2::EventRegistrationToken* token) override {
    return keep_handler(process_failed_handlers_, handler, token, "add_ProcessFailed");
  }
  HRESULT STDMETHODCALLTYPE remove_ProcessFailed(wv2::EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script,
      wv2::ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override {
    if (script == nullptr) return E_INVALIDARG;
    log_line(protocol::LOG_ADD_SCRIPT + std::to_string(std::wcslen(script)));
    if (handler != nullptr) {
      // Like the runtime, the completion comes later, from the loop, with the script's id.
      auto done =
          ComPtr<wv2::ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>::share(
              handler);
      post_callback(control_, [done] { done->Invoke(S_OK, L"1"); });
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  ExecuteScript(LPCWSTR script, wv2::ICoreWebView2ExecuteScriptCompletedHandler*) override {
    if (closed_) return CLOSED;
    if (script == nullptr) return E_INVALIDARG;
    log_line(protocol::LOG_EXECUTE_SCRIPT + to_utf8(script));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  CapturePreview(wv2::COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT, IStream*,
                 wv2::ICoreWebView2CapturePreviewCompletedHandler*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Reload() override {
    if (closed_) return CLOSED;
    log_line(protocol::LOG_RELOAD);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
    if (json == nullptr) return E_INVALIDARG;
    ++posted_;
    log_line(protocol::LOG_POST_WEB_MESSAGE_AS_JSON + to_utf8(json));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE
  add_WebMessageReceived(wv2::ICoreWebView2WebMessageReceivedEventHandler* handler,
                         wv2::EventRegistrationToken* token) override {
    return keep_handler(web_message_handlers_, handler, token, "add_WebMessageReceived");
  }
  HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(wv2::EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(
      LPCWSTR, LPCWSTR, wv2::ICoreWebView2CallDevToolsProtocolMethodCompletedHandler*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GoBack() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GoForward() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(
      LPCWSTR, wv2::ICoreWebView2DevToolsProtocolEventReceiver**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Stop() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE
  add_NewWindowRequested(wv2::ICoreWebView2NewWindowRequestedEventHandler* handler,
                         wv2::EventRegistrationToken* token) override {
    return keep_handler(new_window_handlers_, handler, token, "add_NewWindowRequested");
  }
  HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(wv2::EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  add_DocumentTitleChanged(wv2::ICoreWebView2DocumentTitleChangedEventHandler* handler,
                           wv2::EventRegistrationToken* token) override {
    return keep_handler(title_handlers_, handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(wv2::EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* title) override {
    if (title == nullptr) return E_POINTER;
    if (closed_) return CLOSED;
    *title = copy_out(title_);
    return S_OK;
  }

 private:
  HWND control_;
  ComPtr<Settings> settings_ = ComPtr<Settings>::adopt(new Settings());
  std::wstring source_ = L"about:blank";
  UINT64 navigations_ = 0;    // main-frame navigations started so far
  UINT64 navigation_id_ = 0;  // the latest one's
  UINT64 refused_id_ = 0;     // the last NavigationStarting's, when the host cancelled it
  std::vector<ComPtr<wv2::ICoreWebView2NavigationStartingEventHandler>> navigation_handlers_;
  std::vector<ComPtr<wv2::ICoreWebView2NavigationCompletedEventHandler>>
      navigation_completed_handlers_;
  std::vector<ComPtr<wv2::ICoreWebView2NavigationStartingEventHandler>> frame_navigation_handlers_;
  std::vector<ComPtr<wv2::ICoreWebView2NewWindowRequestedEventHandler>> new_window_handlers_;
  std::vector<ComPtr<wv2::ICoreWebView2DocumentTitleChangedEventHandler>> title_handlers_;
  std::vector<ComPtr<wv2::ICoreWebView2NotificationReceivedEventHandler>> notification_handlers_;
  std::wstring title_;
  std::vector<ComPtr<wv2::ICoreWebView2WebMessageReceivedEventHandler>> web_message_handlers_;
  std::vector<ComPtr<wv2::ICoreWebView2ProcessFailedEventHandler>> process_failed_handlers_;
  std::vector<ComPtr<wv2::ICoreWebView2AcceleratorKeyPressedEventHandler>>
      accelerator_key_handlers_;
  std::vector<ComPtr<wv2::ICoreWebView2MoveFocusRequestedEventHandler>> move_focus_handlers_;
  std::vector<ComPtr<wv2::ICoreWebView2LaunchingExternalUriSchemeEventHandler>>
      external_scheme_handlers_;
  std::vector<ComPtr<wv2::ICoreWebView2FrameCreatedEventHandler>> frame_created_handlers_;
  std::vector<ComPtr<wv2::ICoreWebView2DownloadStartingEventHandler>> download_handlers_;
  std::vector<ComPtr<wv2::ICoreWebView2PermissionRequestedEventHandler>> permission_handlers_;
  std::vector<ComPtr<wv2::ICoreWebView2ScreenCaptureStartingEventHandler>> screen_capture_handlers_;
  std::vector<ComPtr<Frame>> frames_;  // every iframe so far, by number - 1
  std::size_t posted_ = 0;             // messages posted to the page so far
  wv2::COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL memory_level_ =
      wv2::COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL_NORMAL;
  bool closed_ = false;
};

class WebView18 final : public ComObject<WebView18, wv2::ICoreWebView2_18> {
 public:
  explicit WebView18(ComPtr<WebView> view) : view_(std::move(view)) {}
  bool implements(REFIID iid) const { return IsEqualIID(iid, wv2::IID_ICoreWebView2_18); }
  HRESULT STDMETHODCALLTYPE
  add_LaunchingExternalUriScheme(wv2::ICoreWebView2LaunchingExternalUriSchemeEventHandler* handler,
                                 wv2::EventRegistrationToken* token) override {
    return view_->add_launching_external_uri_scheme(handler, token);
  }
  HRESULT STDMETHODCALLTYPE
  remove_LaunchingExternalUriScheme(wv2::EventRegistrationToken) override {
    return E_NOTIMPL;
  }

 private:
  ComPtr<WebView> view_;
};

class WebView19 final : public ComObject<WebView19, wv2::ICoreWebView2_19> {
 public:
  explicit WebView19(ComPtr<WebView> view) : view_(std::move(view)) {}
  bool implements(REFIID iid) const { return IsEqualIID(iid, wv2::IID_ICoreWebView2_19); }
  HRESULT STDMETHODCALLTYPE
  get_MemoryUsageTargetLevel(wv2::COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL* level) override {
    if (level == nullptr) return E_POINTER;
    *level = view_->memory_usage_target_level();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  put_MemoryUsageTargetLevel(wv2::COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL level) override {
    return view_->set_memory_usage_target_level(level);
  }

 private:
  ComPtr<WebView> view_;
};

class WebView24 final : public ComObject<WebView24, wv2::ICoreWebView2_24> {
 public:
  explicit WebView24(ComPtr<WebView> view) : view_(std::move(view)) {}
  bool implements(REFIID iid) const { return IsEqualIID(iid, wv2::IID_ICoreWebView2_24); }
  HRESULT STDMETHODCALLTYPE
  add_NotificationReceived(wv2::ICoreWebView2NotificationReceivedEventHandler* handler,
                           wv2::EventRegistrationToken* token) override {
    return view_->add_notification_received(handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_NotificationReceived(wv2::EventRegistrationToken) override {
    return E_NOTIMPL;
  }

 private:
  ComPtr<WebView> view_;
};

class WebView4 final : public ComObject<WebView4, wv2::ICoreWebView2_4> {
 public:
  explicit WebView4(ComPtr<WebView> view) : view_(std::move(view)) {}
  bool implements(REFIID iid) const { return IsEqualIID(iid, wv2::IID_ICoreWebView2_4); }
  HRESULT STDMETHODCALLTYPE add_FrameCreated(wv2::ICoreWebView2FrameCreatedEventHandler* handler,
                                             wv2::EventRegistrationToken* token) override {
    return view_->add_frame_created(handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_FrameCreated(wv2::EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  add_DownloadStarting(wv2::ICoreWebView2DownloadStartingEventHandler* handler,
                       wv2::EventRegistrationToken* token) override {
    return view_->add_download_starting(handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_DownloadStarting(wv2::EventRegistrationToken) override {
    return E_NOTIMPL;
  }

 private:
  ComPtr<WebView> view_;
};

class WebView27 final : public ComObject<WebView27, wv2::ICoreWebView2_27> {
 public:
  explicit WebView27(ComPtr<WebView> view) : view_(std::move(view)) {}
  bool implements(REFIID iid) const { return IsEqualIID(iid, wv2::IID_ICoreWebView2_27); }
  HRESULT STDMETHODCALLTYPE
  add_ScreenCaptureStarting(wv2::ICoreWebView2ScreenCaptureStartingEventHandler* handler,
                            wv2::EventRegistrationToken* token) override {
    return view_->add_screen_capture_starting(handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_ScreenCaptureStarting(wv2::EventRegistrationToken) override {
    return E_NOTIMPL;
  }

 private:
  ComPtr<WebView> view_;
};

class WebView16 final : public ComObject<WebView16, wv2::ICoreWebView2_16> {
 public:
  explicit WebView16(ComPtr<WebView> view) : view_(std::move(view)) {}
  bool implements(REFIID iid) const { return IsEqualIID(iid, wv2::IID_ICoreWebView2_16); }
  HRESULT STDMETHODCALLTYPE ShowPrintUI(wv2::COREWEBVIEW2_PRINT_DIALOG_KIND kind) override {
    return view_->show_print_ui(kind);
  }

 private:
  ComPtr<WebView> view_;
};

HRESULT STDMETHODCALLTYPE WebView::QueryInterface(REFIID iid, void** out) {
  if (first_runtime()) return ComObject<WebView, wv2::ICoreWebView2>::QueryInterface(iid, out);
  if (out != nullptr && IsEqualIID(iid, wv2::IID_ICoreWebView2_4)) {
    *out = static_cast<wv2::ICoreWebView2_4*>(new WebView4(ComPtr<WebView>::share(this)));
    return S_OK;
  }
  if (out != nullptr && IsEqualIID(iid, wv2::IID_ICoreWebView2_24)) {
    *out = static_cast<wv2::ICoreWebView2_24*>(new WebView24(ComPtr<WebView>::share(this)));
    return S_OK;
  }
  if (out != nullptr && IsEqualIID(iid, wv2::IID_ICoreWebView2_19)) {
    *out = static_cast<wv2::ICoreWebView2_19*>(new WebView19(ComPtr<WebView>::share(this)));
    return S_OK;
  }
  if (out != nullptr && IsEqualIID(iid, wv2::IID_ICoreWebView2_18)) {
    *out = static_cast<wv2::ICoreWebView2_18*>(new WebView18(ComPtr<WebView>::share(this)));
    return S_OK;
  }
  if (out != nullptr && IsEqualIID(iid, wv2::IID_ICoreWebView2_27) &&
      variable(protocol::WITHOUT_SCREEN_CAPTURE_STARTING_VARIABLE).empty()) {
    *out = static_cast<wv2::ICoreWebView2_27*>(new WebView27(ComPtr<WebView>::share(this)));
    return S_OK;
  }
  if (out != nullptr && IsEqualIID(iid, wv2::IID_ICoreWebView2_16) &&
      variable(protocol::WITHOUT_PRINT_UI_VARIABLE).empty()) {
    *out = static_cast<wv2::ICoreWebView2_16*>(new WebView16(ComPtr<WebView>::share(this)));
    return S_OK;
  }
  return ComObject<WebView, wv2::ICoreWebView2>::QueryInterface(iid, out);
}

class Controller final : public ComObject<Controller, wv2::ICoreWebView2Controller2> {
 public:
  Controller(ComPtr<wv2::ICoreWebView2Environment> environment, HWND control, HWND parent)
      : environment_(std::move(environment)),
        control_(control),
        parent_(parent),
        view_(ComPtr<WebView>::adopt(new WebView(control))) {
    // The control window asks this web view for its events.
    SetWindowLongPtrW(control_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view_.get()));
  }
  ~Controller() { detach(); }

  bool implements(REFIID iid) const {
    return IsEqualIID(iid, wv2::IID_ICoreWebView2Controller) ||
           (!first_runtime() && IsEqualIID(iid, wv2::IID_ICoreWebView2Controller2));
  }

  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) override {
    if (visible == nullptr) return E_POINTER;
    *visible = visible_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override {
    if (view_->closed()) return CLOSED;
    visible_ = visible;
    log_line(std::string("put_IsVisible ") + (visible ? "1" : "0"));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) override {
    if (bounds == nullptr) return E_POINTER;
    *bounds = bounds_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override {
    if (view_->closed()) return CLOSED;
    bounds_ = bounds;
    log_line("put_Bounds " + std::to_string(bounds.left) + " " + std::to_string(bounds.top) + " " +
             std::to_string(bounds.right) + " " + std::to_string(bounds.bottom));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ZoomFactor(double*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_ZoomFactor(double) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(wv2::ICoreWebView2ZoomFactorChangedEventHandler*,
                                                  wv2::EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(wv2::EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT, double) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE MoveFocus(wv2::COREWEBVIEW2_MOVE_FOCUS_REASON reason) override {
    log_line(protocol::LOG_MOVE_FOCUS + std::to_string(static_cast<int>(reason)));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  add_MoveFocusRequested(wv2::ICoreWebView2MoveFocusRequestedEventHandler* handler,
                         wv2::EventRegistrationToken* token) override {
    return view_->keep_move_focus_handler(handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(wv2::EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_GotFocus(wv2::ICoreWebView2FocusChangedEventHandler*,
                                         wv2::EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_GotFocus(wv2::EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_LostFocus(wv2::ICoreWebView2FocusChangedEventHandler*,
                                          wv2::EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_LostFocus(wv2::EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  add_AcceleratorKeyPressed(wv2::ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                            wv2::EventRegistrationToken* token) override {
    return view_->keep_accelerator_key_handler(handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(wv2::EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parent) override {
    if (parent == nullptr) return E_POINTER;
    *parent = parent_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parent) override {
    parent_ = parent;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
    log_line("NotifyParentWindowPositionChanged");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Close() override {
    log_line("Close");
    detach();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(wv2::ICoreWebView2** view) override {
    if (view == nullptr) return E_POINTER;
    view_->AddRef();
    *view = view_.get();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(wv2::COREWEBVIEW2_COLOR* colour) override {
    if (colour == nullptr) return E_POINTER;
    *colour = background_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(wv2::COREWEBVIEW2_COLOR colour) override {
    background_ = colour;
    log_line("put_DefaultBackgroundColor " + std::to_string(colour.A) + " " +
             std::to_string(colour.R) + " " + std::to_string(colour.G) + " " +
             std::to_string(colour.B));
    return S_OK;
  }

 private:
  void detach() {
    if (view_) view_->close();
    if (control_ != nullptr &&
        GetWindowLongPtrW(control_, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(view_.get())) {
      SetWindowLongPtrW(control_, GWLP_USERDATA, 0);
    }
  }

  ComPtr<wv2::ICoreWebView2Environment> environment_;
  HWND control_;
  HWND parent_;
  ComPtr<WebView> view_;
  BOOL visible_ = TRUE;
  RECT bounds_{};
  wv2::COREWEBVIEW2_COLOR background_{255, 255, 255, 255};
};

class Environment final : public ComObject<Environment, wv2::ICoreWebView2Environment> {
 public:
  explicit Environment(tavelmir::util::UniqueWindow control) : control_(std::move(control)) {}
  bool implements(REFIID iid) const { return IsEqualIID(iid, wv2::IID_ICoreWebView2Environment); }

  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent,
      wv2::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    if (handler == nullptr) return E_POINTER;
    if (!IsWindow(parent)) return HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE);
    log_line("CreateCoreWebView2Controller");
    auto self = ComPtr<wv2::ICoreWebView2Environment>::share(this);
    auto done =
        ComPtr<wv2::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::share(handler);
    // A failure the test asked for, used up here: the variable keeps the rest.
    const std::wstring failures = variable(protocol::CONTROLLER_FAILURES_VARIABLE);
    if (!failures.empty()) {
      const std::size_t comma = failures.find(L',');
      const auto failure = static_cast<HRESULT>(std::wcstoul(failures.c_str(), nullptr, 16));
      const std::wstring rest = comma == std::wstring::npos ? L"" : failures.substr(comma + 1);
      SetEnvironmentVariableW(protocol::CONTROLLER_FAILURES_VARIABLE,
                              rest.empty() ? nullptr : rest.c_str());
      log_line("controller-creation-failed " + to_utf8(failures.substr(0, comma)));
      post_callback(control_.get(), [done, failure] { done->Invoke(failure, nullptr); });
      return S_OK;
    }
    post_callback(control_.get(), [self, done, parent, control = control_.get()] {
      auto controller = ComPtr<Controller>::adopt(new Controller(self, control, parent));
      done->Invoke(S_OK, controller.get());
    });
    return S_OK;
  }

 private:
  tavelmir::util::UniqueWindow control_;
};

LRESULT CALLBACK control_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == RUN_CALLBACK) {
    auto* callback = reinterpret_cast<std::function<void()>*>(lparam);
    (*callback)();
    delete callback;
    return 0;
  }
  if (message == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
    if (data != nullptr && data->dwData == protocol::BLOCK_EVENT_LOOP) {
      const std::string text(static_cast<const char*>(data->lpData), data->cbData);
      ReplyMessage(1);  // the sender goes on; this thread stops pumping messages
      Sleep(static_cast<DWORD>(std::strtoul(text.c_str(), nullptr, 10)));
      return 1;
    }
    auto* view = reinterpret_cast<WebView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (data == nullptr || view == nullptr) return protocol::NO_HANDLER;
    const std::wstring uri =
        to_utf16(std::string_view(static_cast<const char*>(data->lpData), data->cbData));
    auto keep = ComPtr<WebView>::share(view);
    switch (data->dwData) {
      case protocol::RAISE_NAVIGATION_STARTING:
        return keep->raise_navigation_starting(uri);
      case protocol::RAISE_NAVIGATION_COMPLETED:
        return keep->raise_navigation_completed(uri);
      case protocol::RAISE_FRAME_NAVIGATION_STARTING:
        return keep->raise_frame_navigation_starting(uri);
      case protocol::RAISE_NEW_WINDOW_REQUESTED:
        return keep->raise_new_window_requested(uri);
      case protocol::RAISE_DOCUMENT_TITLE_CHANGED:
        return keep->raise_document_title_changed(uri);
      case protocol::RAISE_NOTIFICATION_RECEIVED:
        return keep->raise_notification_received();
      case protocol::RAISE_LAUNCHING_EXTERNAL_URI_SCHEME:
        return keep->raise_launching_external_uri_scheme(uri);
      case protocol::RAISE_DOWNLOAD_STARTING:
        return keep->raise_download_starting(uri);
      case protocol::RAISE_MAIN_FRAME_DOWNLOAD:
        return keep->raise_main_frame_download(uri);
      case protocol::RAISE_NO_CONTENT_ANSWER:
        return keep->raise_no_content_answer(uri);
      case protocol::RAISE_CANCELLED_NAVIGATION:
        return keep->raise_cancelled_navigation(uri);
      case protocol::RAISE_SEQUENCE:
        return keep->replay(uri);
      case protocol::RAISE_PROCESS_FAILED:
        return keep->raise_process_failed(static_cast<wv2::COREWEBVIEW2_PROCESS_FAILED_KIND>(
            std::wcstol(uri.c_str(), nullptr, 10)));
      case protocol::RAISE_ACCELERATOR_KEY_PRESSED: {
        const std::size_t space = uri.find(L' ');
        return keep->raise_accelerator_key_pressed(
            std::wcstoul(uri.c_str(), nullptr, 10),
            space == std::wstring::npos ? std::wstring() : uri.substr(space + 1));
      }
      case protocol::RAISE_MOVE_FOCUS_REQUESTED:
        return keep->raise_move_focus_requested(static_cast<wv2::COREWEBVIEW2_MOVE_FOCUS_REASON>(
            std::wcstol(uri.c_str(), nullptr, 10)));
      case protocol::RAISE_PERMISSION_REQUESTED: {
        const std::size_t space = uri.find(L' ');
        if (space == std::wstring::npos) return protocol::NO_PERMISSION_HANDLER;
        return keep->raise_permission_requested(
            static_cast<wv2::COREWEBVIEW2_PERMISSION_KIND>(std::wcstol(uri.c_str(), nullptr, 10)),
            uri.substr(space + 1));
      }
      case protocol::RAISE_SCREEN_CAPTURE_STARTING:
        return keep->raise_screen_capture_starting(uri);
      case protocol::RAISE_FRAME_CREATED:
        return keep->raise_frame_created(std::wcstoul(uri.c_str(), nullptr, 10));
      case protocol::RAISE_FRAME_WEB_MESSAGE_RECEIVED: {
        const std::size_t first = uri.find(L'\n');
        const std::size_t second = first == std::wstring::npos ? first : uri.find(L'\n', first + 1);
        if (second == std::wstring::npos) return protocol::NO_HANDLER;
        return keep->raise_frame_web_message_received(std::wcstoul(uri.c_str(), nullptr, 10),
                                                      uri.substr(first + 1, second - first - 1),
                                                      uri.substr(second + 1));
      }
      case protocol::RAISE_WEB_MESSAGE_RECEIVED: {
        const std::size_t line_feed = uri.find(L'\n');
        if (line_feed == std::wstring::npos) return protocol::NO_HANDLER;
        return keep->raise_web_message_received(uri.substr(0, line_feed),
                                                uri.substr(line_feed + 1));
      }
      default:
        return protocol::NO_HANDLER;
    }
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

HWND create_control_window() {
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(&__ImageBase);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = control_procedure;
  window_class.hInstance = instance;
  window_class.lpszClassName = protocol::CONTROL_WINDOW_CLASS;
  RegisterClassExW(&window_class);
  return CreateWindowExW(0, protocol::CONTROL_WINDOW_CLASS, protocol::CONTROL_WINDOW_TITLE, 0, 0, 0,
                         0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
}

HRESULT configured_environment_result() {
  const std::wstring text = variable(protocol::ENVIRONMENT_RESULT_VARIABLE);
  if (text.empty()) return S_OK;
  return static_cast<HRESULT>(std::wcstoul(text.c_str(), nullptr, 16));
}

}  // namespace

// The installed runtime's version, as the loader tells an installer; a configured failure of
// environment creation means there is none.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE
    GetAvailableCoreWebView2BrowserVersionString(PCWSTR /*browser_folder*/, LPWSTR* version) {
  if (version == nullptr) return E_POINTER;
  *version = nullptr;
  if (const HRESULT configured = configured_environment_result(); FAILED(configured)) {
    return configured;
  }
  const std::wstring text = to_utf16(protocol::RUNTIME_VERSION);
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  *version = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (*version == nullptr) return E_OUTOFMEMORY;
  std::memcpy(*version, text.c_str(), bytes);
  return S_OK;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browser_folder, PCWSTR user_data_folder, wv2::ICoreWebView2EnvironmentOptions* options,
    wv2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  if (handler == nullptr) return E_POINTER;
  log_line(
      std::string(protocol::LOG_ENVIRONMENT) +
      " browserFolder=" + (browser_folder != nullptr ? to_utf8(browser_folder) : "<null>") +
      " userDataFolder=" + (user_data_folder != nullptr ? to_utf8(user_data_folder) : "<null>") +
      " arguments=" +
      read_option(&wv2::ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments, options) +
      " language=" + read_option(&wv2::ICoreWebView2EnvironmentOptions::get_Language, options) +
      " version=" +
      read_option(&wv2::ICoreWebView2EnvironmentOptions::get_TargetCompatibleBrowserVersion,
                  options));
  tavelmir::util::UniqueWindow control(create_control_window());
  if (!control) return HRESULT_FROM_WIN32(GetLastError());
  HWND control_window = control.get();
  auto environment =
      ComPtr<wv2::ICoreWebView2Environment>::adopt(new Environment(std::move(control)));
  auto done =
      ComPtr<wv2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>::share(handler);
  const HRESULT result = configured_environment_result();
  // Completion comes later, from the caller's message loop, as with the runtime.
  post_callback(control_window, [environment, done, result] {
    done->Invoke(result, SUCCEEDED(result) ? environment.get() : nullptr);
  });
  return S_OK;
}
