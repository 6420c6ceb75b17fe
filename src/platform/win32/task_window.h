// Tasks queued to the event-loop thread from any thread: a hidden message-only window
// that runs them when its message arrives.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/result.h"

namespace tavelmir::platform::win32 {

class TaskWindow {
 public:
  // Creates the window on the calling thread, which must be the event-loop thread.
  static Result<std::unique_ptr<TaskWindow>> create(HINSTANCE instance);
  ~TaskWindow();
  TaskWindow(const TaskWindow&) = delete;
  TaskWindow& operator=(const TaskWindow&) = delete;

  // Safe from any thread. Tasks run in the order they were posted; a task posted after the
  // window is gone is dropped.
  void post(std::function<void()> task);

 private:
  TaskWindow() = default;
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void run_queued();

  std::mutex mutex_;
  HWND window_ = nullptr;  // guarded by mutex_ for post(); written on the loop thread
  std::deque<std::function<void()>> queue_;
};

}  // namespace tavelmir::platform::win32
