// Windows: a named mutex decides; a hidden listener window receives WM_COPYDATA hand-offs.
#include <windows.h>

#include <memory>
#include <string>

#include "services/hand_off_payload.h"
#include "services/process_arguments.h"
#include "services/single_instance_facility.h"
#include "util/handles_win.h"
#include "util/text_win.h"

namespace tavelmir::services {
namespace {

constexpr ULONG_PTR HAND_OFF_TAG = 1542;

// What the listener window answers hand-offs with; owned by the channel, which destroys the
// window before it lets go of the record.
struct ListenerRecord {
  platform::WeakApp app;  // weak: the application owns the facility that owns this window
  SecondLaunchCallback on_second_launch;
};

LRESULT CALLBACK listener_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
      return 0;
    }
    case WM_DESTROY:
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      return 0;
    case WM_COPYDATA: {
      const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
      if (data == nullptr || data->dwData != HAND_OFF_TAG) return TRUE;
      const auto* record =
          reinterpret_cast<const ListenerRecord*>(GetWindowLongPtrW(window, GWLP_USERDATA));
      if (record == nullptr) return TRUE;
      const auto app = record->app.lock();
      if (!app) return TRUE;
      const std::string_view bytes(static_cast<const char*>(data->lpData),
                                   data->lpData != nullptr ? data->cbData : 0);
      run_hand_off_chain(*app, record->on_second_launch, bytes);
      return TRUE;
    }
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

// The working directory, or "" when it cannot be read or is not valid Unicode.
std::string working_directory() {
  const DWORD needed = GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) return {};
  std::wstring wide(needed, L'\0');
  const DWORD written = GetCurrentDirectoryW(needed, wide.data());
  if (written == 0 || written >= needed) return {};
  wide.resize(written);
  if (!util::is_valid_utf16(wide)) return {};
  return util::to_utf8(wide);
}

// Empty when the running instance took the hand-off, else why it may not have.
std::string hand_over(HWND listener, const std::vector<std::string>& arguments) {
  const std::string payload = encode_hand_off_payload(working_directory(), arguments);
  COPYDATASTRUCT data{};
  data.dwData = HAND_OFF_TAG;
  data.cbData = static_cast<DWORD>(payload.size());
  data.lpData = const_cast<char*>(payload.data());
  // Let the running instance bring its window to the front.
  DWORD process = 0;
  GetWindowThreadProcessId(listener, &process);
  if (process != 0) AllowSetForegroundWindow(process);
  // Bounded: an instance that no longer pumps messages does not keep this launch waiting.
  DWORD_PTR answer = 0;
  if (SendMessageTimeoutW(listener, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                          SMTO_ABORTIFHUNG, HAND_OFF_TIMEOUT_MS, &answer) == 0) {
    return "the running instance did not answer the hand-off in time";
  }
  return {};
}

class WindowsInstance final : public InstanceChannel {
 public:
  WindowsInstance(util::UniqueHandle mutex, util::UniqueWindow listener,
                  std::unique_ptr<ListenerRecord> record)
      : record_(std::move(record)), listener_(std::move(listener)), mutex_(std::move(mutex)) {}
  // The mutex is released and closed first, then the listener window goes, then its record
  // (the members go in the reverse order of their declaration).
  ~WindowsInstance() override { ReleaseMutex(mutex_.get()); }
  WindowsInstance(const WindowsInstance&) = delete;
  WindowsInstance& operator=(const WindowsInstance&) = delete;

 private:
  std::unique_ptr<ListenerRecord> record_;
  util::UniqueWindow listener_;
  util::UniqueHandle mutex_;  // owned by this thread since its creation
};

}  // namespace

InstanceClaim claim_instance(const platform::App& app, SecondLaunchCallback callback,
                             const ArgumentSource& arguments) {
  const std::string& identifier = app.context().config.identifier;
  const std::wstring mutex_name = util::to_utf16(identifier + "-sim");
  const std::wstring window_title = util::to_utf16(identifier + "-siw");
  const std::wstring class_name = util::to_utf16(identifier + "-sic");

  util::UniqueHandle mutex(CreateMutexW(nullptr, TRUE, mutex_name.c_str()));
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    if (HWND listener = FindWindowW(class_name.c_str(), window_title.c_str())) {
      return InstanceClaim{.channel = nullptr,
                           .handed_over = true,
                           .hand_off_trouble = hand_over(listener, arguments_from(arguments))};
    }
    // No listener: a full instance without hand-off role. Its mutex handle stays open,
    // untouched, until the process ends.
    (void)mutex.release();
    return InstanceClaim{};
  }

  const HINSTANCE module = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  static_assert(sizeof(WNDCLASSEXW) == 80, "the 64-bit structure size");
  window_class.cbSize = sizeof(window_class);
  window_class.style = 0;
  window_class.lpfnWndProc = listener_procedure;
  window_class.hInstance = module;
  window_class.lpszClassName = class_name.c_str();
  RegisterClassExW(&window_class);

  auto record =
      std::make_unique<ListenerRecord>(ListenerRecord{app.downgrade(), std::move(callback)});
  util::UniqueWindow listener(CreateWindowExW(
      WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT, class_name.c_str(),
      window_title.c_str(), 0, 0, 0, 0, 0, nullptr, nullptr, module, record.get()));
  if (listener) {
    SetWindowLongPtrW(listener.get(), GWL_STYLE, static_cast<LONG_PTR>(WS_POPUP | WS_VISIBLE));
  }
  return InstanceClaim{.channel = std::make_unique<WindowsInstance>(
                           std::move(mutex), std::move(listener), std::move(record))};
}

}  // namespace tavelmir::services
