// The in-memory world of the headless back end: a log of every request the core makes, the
// state of each window, and the means for a test to script what the system answers.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "config/window_declaration.h"
#include "platform/backend.h"
#include "platform/page/offline_page.h"
#include "platform/page/window_page.h"
#include "platform/types.h"
#include "util/result.h"

namespace tavelmir::platform::headless {

// What the loop does when it has nothing to do.
enum class RunMode : std::uint8_t {
  UntilQuit,  // waits for posted tasks until quit() is called
  UntilIdle,  // returns IDLE_STATUS as soon as no task is left and quit() was not called
};
inline constexpr int IDLE_STATUS = -1;

// When a window reports the moves and resizes that its own set_position / set_size requests
// cause.
enum class GeometryReports : std::uint8_t {
  None,           // never: only the user's moves and resizes are reported
  InsideRequest,  // from inside the request, as Win32 does inside SetWindowPos
  Later,          // as tasks posted to the loop, delivered after the request has returned, as
                  // X11 and Wayland do once the display server has carried the change out
};

struct WindowState {
  config::WindowDeclaration declaration;
  bool visible = false;
  bool minimized = false;
  bool maximized = false;
  bool focused = false;
  bool destroyed = false;
  PhysicalSize inner_size;
  PhysicalPosition outer_position;
  std::string url;       // the start URL, then the last navigation's or page load's target
  std::string own_page;  // the HTML of the shell's own page while it shows
};

class HeadlessWorld {
 public:
  // --- What a test reads ---------------------------------------------------------------
  // Every request in order: "init", "create main", "main show", "main navigate https://x/",
  // "main set_position 10,20", "main set_size 800x600", "main is_minimized", "monitors",
  // "quit 0", "cleanup". A request made off the loop thread ends in " [off the loop thread]".
  std::vector<std::string> log() const;
  void clear_log();
  std::optional<WindowState> window(std::string_view label) const;
  std::optional<int> quit_status() const;
  // The questions asked in the window's dialogs and not yet answered, oldest first.
  std::vector<Question> open_questions(std::string_view label) const;
  // The notification answers the window's pages were given at its creation.
  std::optional<NotificationPermissions> notification_permissions(std::string_view label) const;
  std::size_t posted_count() const;

  // --- What a test scripts -------------------------------------------------------------
  // Makes every later request with this key fail with the message; the key is the log
  // entry without its argument ("init", "create main", "main show", "monitors").
  void fail(std::string key, std::string message = "scripted failure");
  void succeed(std::string_view key);
  void set_minimized(std::string_view label, bool minimized);
  void set_maximized(std::string_view label, bool maximized);
  void set_visible(std::string_view label, bool visible);
  void set_monitors(std::vector<Monitor> monitors);
  // When set_position and set_size report their change as a moved or resized event.
  void set_geometry_reports(GeometryReports when);
  void set_run_mode(RunMode mode);

  // --- What the user or the page does (call on the loop thread) ------------------------
  // Closing by the user: close requested, then destroyed.
  void user_close(std::string_view label);
  void user_move(std::string_view label, PhysicalPosition position);
  void user_resize(std::string_view label, PhysicalSize size);
  // The system tells the window that the user's session is ending, as Win32 does with
  // WM_ENDSESSION; nothing happens for a window that is gone.
  void session_ends(std::string_view label);
  // Asks the window's hook and returns its answer; nullopt when there is no such window.
  std::optional<bool> page_navigates(std::string_view label, const url::Url& target);
  std::optional<NewWindowResponse> page_opens_window(std::string_view label, const url::Url& target,
                                                     const NewWindowFeatures& features = {});
  // A document at `page` in the window sends a command bridge request; returns the reply, or
  // nullopt when there is no such window.
  std::optional<CommandReply> page_invokes(std::string_view label, const url::Url& page,
                                           std::string_view request);

  // A page in the window asks for permissions; `granted` hears the reply, now or later.
  // False when there is no such window.
  bool page_requests_permission(std::string_view label, PermissionRequest request,
                                std::function<void(bool granted)> granted);
  // The user answers the window's oldest open question; false when there is none.
  bool user_answers(std::string_view label, QuestionAnswer answer);

  // --- What the window's engine reports to its page (call on the loop thread) ---------
  // The engine that windows created from now on stand for (default: one that tells each
  // change of responsiveness and does not hand reload keys to the page first).
  void set_engine_traits(EngineTraits traits);
  EngineTraits engine_traits() const;
  // The window's page, for the engine's other reports; null when the window is gone.
  std::shared_ptr<WindowPage> page(std::string_view label) const;
  // A main-frame load of the web page at `url`: answered (no failure), or failed before an
  // answer. False when there is no window.
  bool page_loads(std::string_view label, std::string_view url,
                  std::optional<LoadFailure> failure = std::nullopt);
  // The user presses a reload key. What the shell leaves alone the engine reloads itself.
  // Whether the shell took the key; nullopt when there is no window.
  std::optional<bool> user_presses_reload(std::string_view label, bool bypass_cache,
                                          WindowPage::Clock::time_point now);
  // When the window page's timer is due, from its start; none while it is stopped.
  std::optional<std::chrono::milliseconds> retry_due(std::string_view label) const;
  // Fires the window page's timer; false when it is stopped.
  bool fire_retry_timer(std::string_view label);
  // The system says the network changed: every window's monitor hears it.
  void network_changes();

  // Runs the tasks posted so far on the calling thread; returns how many ran.
  std::size_t run_posted();

  // --- Used by the headless back end and its windows -----------------------------------
  Status record(std::string_view key, std::string_view argument = {});
  void add_window(const config::WindowDeclaration& declaration, NativeWindowCallbacks callbacks);
  // Applies a change to a window's state under the lock; false when it is gone.
  bool update(std::string_view label, const std::function<void(WindowState&)>& change);
  std::vector<Monitor> monitors() const;
  // Called by a window after its set_position / set_size request has been applied.
  void position_requested(std::string_view label, PhysicalPosition position);
  void size_requested(std::string_view label, PhysicalSize size);
  // A window's dialog: open until the user answers or the window goes.
  void question_asked(std::string_view label, Question question,
                      std::function<void(QuestionAnswer)> answered);
  // What the window's page went through, as its window event.
  void page_reports(std::string_view label, PageIncident incident);
  // A window's page, and the timer and network monitor its engine hands it.
  void attach_page(std::string_view label, std::weak_ptr<WindowPage> page);
  void retry_timer_started(std::string_view label, std::chrono::milliseconds delay,
                           std::function<void()> fire);
  void retry_timer_stopped(std::string_view label);
  void network_watched(std::string_view label, std::function<void()> changed);
  void post(std::function<void()> task);
  void quit(int status);
  int run(const std::function<void()>& on_ready);
  void claim_loop_thread();
  bool is_loop_thread() const;

 private:
  struct OpenQuestion {
    Question question;
    std::function<void(QuestionAnswer)> answered;
  };
  struct RetryTimer {
    std::chrono::milliseconds delay;
    std::function<void()> fire;
  };
  struct Slot {
    WindowState state;
    std::shared_ptr<const NativeWindowCallbacks> callbacks;
    std::deque<OpenQuestion> questions;
    std::weak_ptr<WindowPage> page;
    std::optional<RetryTimer> retry;
    std::function<void()> network_changed;
  };
  std::shared_ptr<const NativeWindowCallbacks> callbacks_of(std::string_view label) const;
  void emit_window_event(std::string_view label, const WindowEvent& event);
  void report_requested_change(std::string_view label, const WindowEvent& event);

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<std::string> log_;
  std::map<std::string, std::string, std::less<>> failures_;
  std::map<std::string, Slot, std::less<>> windows_;
  std::vector<Monitor> monitors_{Monitor{0, 0, 1920, 1080}};
  std::deque<std::function<void()>> tasks_;
  std::uint64_t posted_ = 0;  // tasks ever posted
  std::uint64_t taken_ = 0;   // tasks ever taken from the queue to run
  std::optional<int> quit_status_;
  std::uint64_t quit_after_ = 0;  // the loop ends once this many tasks have been taken
  RunMode run_mode_ = RunMode::UntilQuit;
  GeometryReports geometry_reports_ = GeometryReports::None;
  EngineTraits engine_traits_{UnresponsiveSignal::OnChange, false};
  std::thread::id loop_thread_ = std::this_thread::get_id();
};

}  // namespace tavelmir::platform::headless
