// Tasks handed to the GLib main context from any thread, run there in the order posted.
#pragma once

#include <glib.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "util/handles_linux.h"

namespace tavelmir::platform::gtk {

class TaskQueue : public std::enable_shared_from_this<TaskQueue> {
 public:
  static std::shared_ptr<TaskQueue> create(GMainContext* context);
  // Safe from any thread. The task runs on the thread that iterates the main context,
  // never inside this call.
  void post(std::function<void()> task);

  explicit TaskQueue(GMainContext* context);
  TaskQueue(const TaskQueue&) = delete;
  TaskQueue& operator=(const TaskQueue&) = delete;

 private:
  static gboolean on_idle(gpointer data);
  void run_pending();

  util::GMainContextRef context_;
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  bool drain_scheduled_ = false;  // an idle source holding a reference to this queue exists
};

}  // namespace tavelmir::platform::gtk
