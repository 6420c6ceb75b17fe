// The shared state behind every App and Window handle. Only the platform layer uses it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/app_context.h"
#include "platform/app.h"
#include "platform/backend.h"
#include "platform/facility.h"
#include "platform/listener_table.h"
#include "platform/pending_call.h"
#include "platform/types.h"
#include "util/result.h"
#include "util/thread_checker.h"

namespace tavelmir::platform {

using WindowEventHandler = std::function<void(const WindowEvent&)>;

class AppCore : public std::enable_shared_from_this<AppCore> {
 public:
  AppCore(std::unique_ptr<Backend> backend, config::AppContext context,
          std::vector<std::shared_ptr<Facility>> facilities, SetupHook setup_hook);
  ~AppCore();
  AppCore(const AppCore&) = delete;
  AppCore& operator=(const AppCore&) = delete;

  Backend& backend() const { return *backend_; }
  const config::AppContext& context() const { return context_; }
  const std::vector<std::shared_ptr<Facility>>& facilities() const { return facilities_; }
  const ListenerTable& listeners() const { return listeners_; }
  ListenerTable& listeners() { return listeners_; }

  // Windows by label.
  bool has_window(std::string_view label) const;
  Status add_window(const std::string& label, std::unique_ptr<NativeWindow> native);
  void subscribe(std::string_view label, WindowEventHandler handler);
  // Entry point of every native window's events (event-loop thread).
  void on_window_event(const std::string& label, const WindowEvent& event);

  // A request that answers nothing: at once on the loop thread, otherwise queued (success).
  Status command(std::string_view label, std::function<Status(NativeWindow&)> request);
  // A request whose answer the caller needs: at once on the loop thread, otherwise the
  // caller waits for the loop thread's answer.
  template <class T>
  Result<T> query(std::string_view label, std::function<Result<T>(NativeWindow&)> request);

  Result<int> run();
  void exit(int status);
  // The session is ending: the facilities hear Exit now, once, and the loop ends with 0.
  // Event-loop thread.
  void end_session();

 private:
  struct WindowEntry {
    std::shared_ptr<NativeWindow> native;
    std::vector<std::shared_ptr<const WindowEventHandler>> subscribers;
  };

  std::shared_ptr<NativeWindow> find_native(std::string_view label) const;
  void forget_window(const std::string& label);
  void deliver_run_event(RunEvent event);
  // Exit goes out once, whether the session's end or the loop's end comes first.
  void deliver_exit_once();
  void bury_destroyed_windows();
  // Stops the process in test and debug builds when not on the event-loop thread.
  void check_loop_thread(std::string_view what) const {
    util::check_thread([this] { return backend_->is_loop_thread(); }, what);
  }

  // Declared first so that it is destroyed last, after every window it created.
  std::unique_ptr<Backend> backend_;
  const config::AppContext context_;
  const std::vector<std::shared_ptr<Facility>> facilities_;
  SetupHook setup_hook_;
  bool has_run_ = false;
  bool exit_delivered_ = false;  // event-loop thread

  mutable std::mutex windows_mutex_;
  std::map<std::string, WindowEntry, std::less<>> windows_;
  // Destroyed windows wait here until their own callbacks have returned.
  std::vector<std::shared_ptr<NativeWindow>> graveyard_;

  ListenerTable listeners_;
  PendingCalls pending_;
};

std::string no_window_message(std::string_view label);

template <class T>
Result<T> AppCore::query(std::string_view label, std::function<Result<T>(NativeWindow&)> request) {
  if (backend_->is_loop_thread()) {
    auto native = find_native(label);
    if (!native) return fail(no_window_message(label));
    return request(*native);
  }
  if (!has_window(label)) return fail(no_window_message(label));
  auto call = std::make_shared<PendingCall<T>>();
  if (auto admitted = pending_.admit(call); !admitted) return std::unexpected(admitted.error());
  backend_->post([weak = weak_from_this(), call, owned_label = std::string(label),
                  request = std::move(request)] {
    auto core = weak.lock();
    if (!core) return call->abandon("the application has ended");
    auto native = core->find_native(owned_label);
    if (!native) return call->complete(fail(no_window_message(owned_label)));
    core->check_loop_thread("a queued window request");
    call->complete(request(*native));
  });
  return call->wait();
}

}  // namespace tavelmir::platform
