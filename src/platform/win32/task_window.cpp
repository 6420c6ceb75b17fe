#include "platform/win32/task_window.h"

#include <utility>

namespace tavelmir::platform::win32 {
namespace {

constexpr const wchar_t* CLASS_NAME = L"TavelmirTaskWindow";
constexpr UINT RUN_TASKS = WM_APP + 1;

}  // namespace

Result<std::unique_ptr<TaskWindow>> TaskWindow::create(HINSTANCE instance) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = &TaskWindow::procedure;
  window_class.hInstance = instance;
  window_class.lpszClassName = CLASS_NAME;
  if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return fail("cannot register the task window class (error " + std::to_string(GetLastError()) +
                ")");
  }
  std::unique_ptr<TaskWindow> tasks(new TaskWindow());
  HWND window =
      CreateWindowExW(0, CLASS_NAME, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
  if (window == nullptr) {
    return fail("cannot create the task window (error " + std::to_string(GetLastError()) + ")");
  }
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(tasks.get()));
  std::lock_guard lock(tasks->mutex_);
  tasks->window_ = window;
  return tasks;
}

TaskWindow::~TaskWindow() {
  HWND window = nullptr;
  {
    std::lock_guard lock(mutex_);
    window = std::exchange(window_, nullptr);
    queue_.clear();
  }
  if (window != nullptr) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
  }
}

void TaskWindow::post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  if (window_ == nullptr) return;
  queue_.push_back(std::move(task));
  PostMessageW(window_, RUN_TASKS, 0, 0);
}

void TaskWindow::run_queued() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(queue_);
  }
  for (auto& task : batch) task();
}

LRESULT CALLBACK TaskWindow::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == RUN_TASKS) {
    if (auto* tasks = reinterpret_cast<TaskWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
      tasks->run_queued();
    }
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace tavelmir::platform::win32
