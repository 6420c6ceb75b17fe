#include "platform/gtk/task_queue.h"

#include <utility>

namespace tavelmir::platform::gtk {

std::shared_ptr<TaskQueue> TaskQueue::create(GMainContext* context) {
  return std::make_shared<TaskQueue>(context);
}

TaskQueue::TaskQueue(GMainContext* context) : context_(util::GMainContextRef::retain(context)) {}

void TaskQueue::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    if (drain_scheduled_) return;
    drain_scheduled_ = true;
  }
  // The source keeps the queue alive until it has run, even if its owner is gone by then.
  auto* keep_alive = new std::shared_ptr<TaskQueue>(shared_from_this());
  const auto source = util::GSourceRef::adopt(g_idle_source_new());
  g_source_set_priority(source.get(), G_PRIORITY_DEFAULT);
  g_source_set_callback(source.get(), &TaskQueue::on_idle, keep_alive, [](gpointer data) {
    delete static_cast<std::shared_ptr<TaskQueue>*>(data);
  });
  g_source_attach(source.get(), context_.get());  // wakes the context if it is waiting in poll
}

gboolean TaskQueue::on_idle(gpointer data) {
  (*static_cast<std::shared_ptr<TaskQueue>*>(data))->run_pending();
  return G_SOURCE_REMOVE;
}

void TaskQueue::run_pending() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(tasks_);
    drain_scheduled_ = false;  // tasks posted while this batch runs schedule a new drain
  }
  for (auto& task : batch) task();
}

}  // namespace tavelmir::platform::gtk
