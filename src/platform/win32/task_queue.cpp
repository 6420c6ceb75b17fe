#include "platform/win32/task_queue.h"

#include <utility>

#include "util/system_error.h"

namespace tavelmir::platform::win32 {
namespace {

constexpr const wchar_t* CLASS_NAME = L"TavelmirTaskWindow";
constexpr UINT RUN_TASKS = WM_APP + 1;

}  // namespace

Status TaskQueue::open(HINSTANCE instance) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = &TaskQueue::procedure;
  window_class.hInstance = instance;
  window_class.lpszClassName = CLASS_NAME;
  if (RegisterClassExW(&window_class) == 0) {
    if (const DWORD error = GetLastError(); error != ERROR_CLASS_ALREADY_EXISTS) {
      return fail(util::system_error("cannot register the task window class", error));
    }
  }
  util::UniqueWindow window(
      CreateWindowExW(0, CLASS_NAME, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr));
  if (!window) return fail(util::system_error("cannot create the task window", GetLastError()));
  SetWindowLongPtrW(window.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  std::lock_guard lock(mutex_);
  window_ = std::move(window);
  return {};
}

void TaskQueue::start() {
  std::lock_guard lock(mutex_);
  started_ = true;
  wake_locked();
}

TaskQueue::~TaskQueue() {
  util::UniqueWindow window;
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    window = std::move(window_);
    dropped.swap(queue_);
  }
  // Messages still queued for the window find no queue behind it.
  if (window) SetWindowLongPtrW(window.get(), GWLP_USERDATA, 0);
}

void TaskQueue::post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(task));
  wake_locked();
}

void TaskQueue::wake_locked() {
  if (window_ && started_ && !queue_.empty()) PostMessageW(window_.get(), RUN_TASKS, 0, 0);
}

void TaskQueue::run_queued() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(queue_);
  }
  for (auto& task : batch) task();
}

LRESULT CALLBACK TaskQueue::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == RUN_TASKS) {
    if (auto* tasks = reinterpret_cast<TaskQueue*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
      tasks->run_queued();
    }
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace tavelmir::platform::win32
