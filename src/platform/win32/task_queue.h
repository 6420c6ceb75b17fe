// Tasks queued to the event-loop thread from any thread: a hidden message-only window
// runs them when its message arrives. Tasks posted before the window exists, or before the
// loop has started, wait in the queue.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <mutex>

#include "util/handles_win.h"
#include "util/result.h"

namespace tavelmir::platform::win32 {

class TaskQueue {
 public:
  TaskQueue() = default;
  ~TaskQueue();
  TaskQueue(const TaskQueue&) = delete;
  TaskQueue& operator=(const TaskQueue&) = delete;

  // Creates the window on the calling thread, which must be the event-loop thread. Tasks
  // keep waiting until start().
  Status open(HINSTANCE instance);
  // From now on the window runs the tasks, the waiting ones first. Loop thread only.
  void start();

  // Safe from any thread, at any time. Tasks run in the order they were posted, never
  // inside this call.
  void post(std::function<void()> task);

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void run_queued();
  void wake_locked();

  std::mutex mutex_;
  util::UniqueWindow window_;  // guarded by mutex_ for post(); written on the loop thread
  bool started_ = false;
  std::deque<std::function<void()>> queue_;
};

}  // namespace tavelmir::platform::win32
