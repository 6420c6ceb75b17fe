// Tasks queued to the event-loop thread from any thread: a hidden message-only window
// runs them when its message arrives.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/result.h"
#include "util/handles_win.h"

namespace tavelmir::platform::win32 {

class TaskQueue {
 public:
  // Creates the window on the calling thread, which must be the event-loop thread.
  static Result<std::unique_ptr<TaskQueue>> create(HINSTANCE instance);
  ~TaskQueue();
  TaskQueue(const TaskQueue&) = delete;
  TaskQueue& operator=(const TaskQueue&) = delete;

  // Safe from any thread. Tasks run in the order they were posted; a task posted after the
  // queue is gone is dropped.
  void post(std::function<void()> task);

 private:
  TaskQueue() = default;
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void run_queued();

  std::mutex mutex_;
  util::UniqueWindow window_;  // guarded by mutex_ for post(); written on the loop thread
  std::deque<std::function<void()>> queue_;
};

}  // namespace tavelmir::platform::win32
