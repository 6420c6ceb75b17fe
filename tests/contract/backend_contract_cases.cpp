// What backend.h and NativeWindowCallbacks promise of every back end, and what the window
// shell on top of it promises whichever back end it runs on. Compiled into each edition's
// test program, which instantiates the cases with its back ends (backend_contract.h).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "backend_contract.h"
#include "platform/app.h"
#include "url/url.h"

namespace tavelmir::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The status of a loop the watchdog had to end: a task or a quit the back end lost.
constexpr int TIMED_OUT = -77;
// Generous for a loaded machine under Wine; reached only when something was lost.
constexpr auto BOUND = 60s;

// Ends the loop with TIMED_OUT if it still runs after the bound, so that a lost task fails
// the case instead of hanging it.
class Watchdog {
 public:
  explicit Watchdog(platform::Backend& backend)
      : thread_([this, &backend] {
          std::unique_lock lock(mutex_);
          if (!stop_.wait_for(lock, BOUND, [this] { return stopped_; })) backend.quit(TIMED_OUT);
        }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    stop_.notify_all();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable stop_;
  bool stopped_ = false;
  std::thread thread_;  // last: it uses the members above
};

int guarded_run(platform::Backend& backend, std::function<void()> on_ready) {
  Watchdog watchdog(backend);
  return backend.run(std::move(on_ready));
}

// Checks `done` on the loop thread every few milliseconds, from a helper thread's posted
// tasks, and runs `then` there once it holds. Leaves the loop idle in between, so that
// events of every priority get through.
class LoopPoller {
 public:
  LoopPoller(platform::Backend& backend, std::function<bool()> done, std::function<void()> then)
      : state_(std::make_shared<State>()) {
    state_->done = std::move(done);
    state_->then = std::move(then);
    thread_ = std::thread([&backend, state = state_] {
      while (!state->finished && !state->stopped) {
        std::this_thread::sleep_for(5ms);
        backend.post([state] {
          if (state->finished || !state->done()) return;
          state->finished = true;
          state->then();
        });
      }
    });
  }
  ~LoopPoller() {
    state_->stopped = true;
    thread_.join();
  }
  LoopPoller(const LoopPoller&) = delete;
  LoopPoller& operator=(const LoopPoller&) = delete;

 private:
  struct State {
    std::function<bool()> done;
    std::function<void()> then;
    std::atomic<bool> finished{false};
    std::atomic<bool> stopped{false};
  };
  std::shared_ptr<State> state_;
  std::thread thread_;
};

bool on_other_thread(const std::function<bool()>& question) {
  bool answer = false;
  std::thread([&] { answer = question(); }).join();
  return answer;
}

std::string event_name(const platform::WindowEvent& event) {
  if (std::holds_alternative<platform::WindowMoved>(event)) return "moved";
  if (std::holds_alternative<platform::WindowResized>(event)) return "resized";
  if (std::holds_alternative<platform::WindowCloseRequested>(event)) return "close requested";
  if (std::holds_alternative<platform::PageIncident>(event)) return "page incident";
  return "destroyed";
}

platform::NativeWindowCallbacks recording_callbacks(std::vector<std::string>& events) {
  platform::NativeWindowCallbacks callbacks;
  callbacks.navigation = [](const url::Url&) { return true; };
  callbacks.new_window = [](const url::Url&, const platform::NewWindowFeatures&) {
    return platform::NewWindowResponse::Deny;
  };
  callbacks.command = [](const url::Url&, std::string_view) { return platform::CommandReply{}; };
  callbacks.event = [&events](const platform::WindowEvent& event) {
    events.push_back(event_name(event));
  };
  return callbacks;
}

// One window of the subject's through its life, on a running loop.
struct WindowRun {
  std::vector<std::string> events;  // the window's events, by name, in order
  std::optional<Error> create_error;
  int status = 0;  // the loop's
};

// Runs the loop with one window: `made` right after the window is made, `destroyed` once it
// has reported destroyed (with the events so far); then a few more rounds of the loop, so that
// whatever is still queued for the window comes, before the window object goes and the loop ends
// with 0.
WindowRun run_window(platform::Backend& backend, const BackendSubject& subject,
                     const config::AppContext& context,
                     const std::function<void(platform::NativeWindow&)>& made,
                     const std::function<void(platform::NativeWindow&,
                                              const std::vector<std::string>&)>& destroyed) {
  WindowRun run;
  std::unique_ptr<platform::NativeWindow> window;
  std::unique_ptr<LoopPoller> until_destroyed, a_while_after;
  run.status = guarded_run(backend, [&] {
    auto created =
        backend.create_window(subject.window(), context, recording_callbacks(run.events));
    if (!created) {
      run.create_error = created.error();
      return backend.quit(1);
    }
    window = std::move(*created);
    made(*window);
    until_destroyed = std::make_unique<LoopPoller>(
        backend, [&] { return !run.events.empty() && run.events.back() == "destroyed"; },
        [&] {
          destroyed(*window, run.events);
          auto rounds = std::make_shared<int>(0);
          a_while_after = std::make_unique<LoopPoller>(
              backend, [rounds] { return ++*rounds == 10; },
              [&] {
                window.reset();
                backend.quit(0);
              });
        });
  });
  until_destroyed.reset();
  a_while_after.reset();
  return run;
}

// --- the event loop and its tasks -----------------------------------------------------

TEST_P(BackendContract, TasksPostedBeforeInitRunOnTheLoopAfterOnReadyInTheOrderPosted) {
  auto backend = subject().make();
  std::vector<std::string> ran;
  bool off_the_loop_thread = false;
  auto task = [&](std::string name) {
    return [&, name] {
      ran.push_back(name);
      if (!backend->is_loop_thread()) off_the_loop_thread = true;
    };
  };
  backend->post(task("before init"));
  std::thread([&] { backend->post(task("before init, other thread")); }).join();
  backend->post(task("before init, again"));
  ASSERT_TRUE(ran.empty()) << "a task ran inside post";

  ASSERT_TRUE(backend->init(subject().context()));
  backend->post(task("after init"));
  backend->post([&] {
    ran.push_back("last");
    backend->quit(0);
  });
  const int status = guarded_run(*backend, [&] { ran.push_back("ready"); });

  EXPECT_EQ(status, 0);
  EXPECT_THAT(ran, ElementsAre("ready", "before init", "before init, other thread",
                               "before init, again", "after init", "last"));
  EXPECT_FALSE(off_the_loop_thread);
}

TEST_P(BackendContract, TasksFromOtherThreadsRunOnTheLoopThreadInEachThreadsOrder) {
  auto backend = subject().make();
  ASSERT_TRUE(backend->init(subject().context()));
  constexpr int PER_THREAD = 200;
  std::vector<int> seen[2];
  std::atomic<int> off_the_loop_thread{0};
  std::atomic<int> remaining{2 * PER_THREAD};
  std::vector<std::thread> posters;
  const int status = guarded_run(*backend, [&] {
    for (int t = 0; t < 2; ++t) {
      posters.emplace_back([&, t] {
        for (int i = 0; i < PER_THREAD; ++i) {
          backend->post([&, t, i] {
            if (!backend->is_loop_thread()) ++off_the_loop_thread;
            seen[t].push_back(i);
            if (--remaining == 0) backend->quit(0);
          });
        }
      });
    }
  });
  for (auto& poster : posters) poster.join();

  EXPECT_EQ(status, 0);
  EXPECT_EQ(off_the_loop_thread, 0);
  std::vector<int> in_order(PER_THREAD);
  for (int i = 0; i < PER_THREAD; ++i) in_order[i] = i;
  EXPECT_THAT(seen[0], ElementsAreArray(in_order));
  EXPECT_THAT(seen[1], ElementsAreArray(in_order));
}

TEST_P(BackendContract, ATaskPostedOnTheLoopThreadRunsLaterNotInsidePost) {
  auto backend = subject().make();
  ASSERT_TRUE(backend->init(subject().context()));
  bool ran = false;
  bool ran_inside_post = false;
  const int status = guarded_run(*backend, [&] {
    backend->post([&] {
      ran = true;
      backend->quit(0);
    });
    ran_inside_post = ran;
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(ran);
  EXPECT_FALSE(ran_inside_post);
}

// The thread that made the back end is its loop thread from the start: set-up on it counts
// as the loop's, and no other thread ever does.
TEST_P(BackendContract, TheThreadThatMadeTheBackEndIsItsLoopThreadBeforeAndAfterInit) {
  auto backend = subject().make();
  const auto asked_elsewhere = [&] {
    return on_other_thread([&] { return backend->is_loop_thread(); });
  };
  EXPECT_TRUE(backend->is_loop_thread()) << "before init";
  EXPECT_FALSE(asked_elsewhere()) << "before init";

  ASSERT_TRUE(backend->init(subject().context()));
  EXPECT_TRUE(backend->is_loop_thread()) << "after init";
  EXPECT_FALSE(asked_elsewhere()) << "after init";

  std::optional<bool> in_on_ready, in_task, elsewhere_while_running;
  const int status = guarded_run(*backend, [&] {
    in_on_ready = backend->is_loop_thread();
    elsewhere_while_running = asked_elsewhere();
    backend->post([&] {
      in_task = backend->is_loop_thread();
      backend->quit(0);
    });
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(in_on_ready, true);
  EXPECT_EQ(in_task, true);
  EXPECT_EQ(elsewhere_while_running, false);
}

// When quit is called, relative to start-up, and from where.
enum class When { BeforeInit, BeforeRun, InOnReady, InATask, FromAnotherThread };

struct QuitCase {
  const char* what;
  std::vector<std::pair<When, int>> quits;
  int status;  // the first quit's
};

TEST_P(BackendContract, QuitEndsTheLoopWithTheFirstStatusWheneverItIsCalled) {
  const std::vector<QuitCase> cases = {
      {"before init", {{When::BeforeInit, 3}}, 3},
      {"between init and run", {{When::BeforeRun, 4}}, 4},
      {"in on_ready", {{When::InOnReady, 5}}, 5},
      {"in a task", {{When::InATask, 6}}, 6},
      {"from another thread", {{When::FromAnotherThread, 7}}, 7},
      {"twice during start-up", {{When::BeforeInit, 8}, {When::InOnReady, 9}}, 8},
      {"twice in tasks", {{When::InATask, 10}, {When::InATask, 11}}, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto backend = subject().make();
    const auto quit_at = [&](When when) {
      for (const auto& [at, status] : c.quits) {
        if (at != when) continue;
        if (when == When::InATask) {
          backend->post([&backend, status] { backend->quit(status); });
        } else if (when == When::FromAnotherThread) {
          std::thread([&backend, status] { backend->quit(status); }).join();
        } else {
          backend->quit(status);
        }
      }
    };
    quit_at(When::BeforeInit);
    ASSERT_TRUE(backend->init(subject().context()));
    quit_at(When::BeforeRun);
    int ready_calls = 0;
    const int status = guarded_run(*backend, [&] {
      ++ready_calls;
      quit_at(When::InOnReady);
      quit_at(When::InATask);
      quit_at(When::FromAnotherThread);
    });
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(ready_calls, 1);
  }
}

// --- a window's events ------------------------------------------------------------------

TEST_P(BackendContract, ClosingAWindowReportsCloseRequestedThenDestroyedAndNothingAfter) {
  auto backend = subject().make();
  const config::AppContext context = subject().context();
  ASSERT_TRUE(backend->init(context));
  Status close_status;
  Status show_after_destroyed;
  std::size_t events_at_destroyed = 0;
  const WindowRun run = run_window(
      *backend, subject(), context,
      [&](platform::NativeWindow& window) { close_status = window.close(); },
      [&](platform::NativeWindow& window, const std::vector<std::string>& events) {
        events_at_destroyed = events.size();
        show_after_destroyed = window.show();
      });

  ASSERT_FALSE(run.create_error) << run.create_error->message;
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(close_status);
  std::vector<std::string> closing;
  for (const auto& name : run.events) {
    if (name == "close requested" || name == "destroyed") closing.push_back(name);
  }
  EXPECT_THAT(closing, ElementsAre("close requested", "destroyed"));
  EXPECT_EQ(run.events.size(), events_at_destroyed) << "an event after destroyed";
  EXPECT_FALSE(show_after_destroyed) << "a request on a destroyed window succeeded";
}

// What NativeWindow::ask promises: the answer never comes inside the call, each question
// is answered exactly once, a window that goes answers its open and waiting questions with
// Dismissed, and a question to a destroyed window fails with no answer at all. No user
// answers here: the window is closed while its questions are up.
TEST_P(BackendContract, QuestionsAreAnsweredOnceNeverInsideTheCallAndDismissedWhenTheWindowGoes) {
  auto backend = subject().make();
  const config::AppContext context = subject().context();
  ASSERT_TRUE(backend->init(context));
  std::vector<std::string> answers;  // "first dismissed", in the order they came
  bool asking = false;
  bool answered_inside = false;
  Status first_asked, second_asked, asked_after_destroyed;
  const auto recording = [&](std::string name) {
    return [&, name](platform::QuestionAnswer answer) {
      if (asking) answered_inside = true;
      answers.push_back(
          name + (answer == platform::QuestionAnswer::Dismissed ? " dismissed" : " answered"));
    };
  };
  const platform::Question question{"Tavelmir", "Allow this?", "", "Allow", "Don't allow"};
  const WindowRun run = run_window(
      *backend, subject(), context,
      [&](platform::NativeWindow& window) {
        asking = true;
        first_asked = window.ask(question, recording("first"));
        second_asked = window.ask(question, recording("second"));
        asking = false;
        // From a task: the first dialog may be up by then, or its loop running.
        backend->post([&window] { ignore_result(window.close()); });
      },
      [&](platform::NativeWindow& window, const std::vector<std::string>&) {
        asked_after_destroyed = window.ask(question, recording("after destroyed"));
      });

  ASSERT_FALSE(run.create_error) << run.create_error->message;
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(first_asked) << first_asked.error().message;
  EXPECT_TRUE(second_asked) << second_asked.error().message;
  EXPECT_FALSE(answered_inside) << "an answer came inside ask";
  EXPECT_THAT(answers, ::testing::UnorderedElementsAre("first dismissed", "second dismissed"));
  EXPECT_FALSE(asked_after_destroyed) << "a question to a destroyed window was taken";
}

// What a window's engine does with the window page's calls (platform/page/page_engine.h):
// a load becomes the current page, the shell's own page has no origin, a restart loads the
// page anew in a new process, and a reload keeps the page. Each step waits until its outcome
// shows, on the loop; a step whose outcome never comes ends the loop through the watchdog.
TEST_P(BackendContract, AWindowsEngineLoadsShowsTheOwnPageRestartsAndReloads) {
  if (!subject().engine_of) GTEST_SKIP() << "the test program cannot reach this engine";
  auto backend = subject().make();
  const config::AppContext context = subject().context();
  ASSERT_TRUE(backend->init(context));
  const std::string first = "data:text/html,<title>first</title>";
  const std::string second = "data:text/html,<title>second</title>";
  const auto is_own_page = [](const std::string& current) {
    const auto parsed = url::parse(current);
    return parsed && parsed->origin() == "null" && !parsed->href().starts_with("data:");
  };
  struct Step {
    std::string name;
    std::function<void(platform::PageEngine&)> act;
    std::function<bool(const std::string& current)> reached;
  };
  auto polls_after_reload = std::make_shared<int>(0);
  const std::vector<Step> steps{
      {"load", [&](auto& engine) { EXPECT_TRUE(engine.load(first)); },
       [&](const std::string& current) { return current == first; }},
      {"own page", [](auto& engine) { engine.show_html("<!doctype html><title>own</title>"); },
       is_own_page},
      {"load after the own page", [&](auto& engine) { EXPECT_TRUE(engine.load(second)); },
       [&](const std::string& current) { return current == second; }},
      {"restart and load", [&](auto& engine) { engine.restart_and_load(first); },
       [&](const std::string& current) { return current == first; }},
      // Some rounds of the loop, in which the page must stay where it is.
      {"reload", [](auto& engine) { engine.reload(false); },
       [&, polls_after_reload](const std::string& current) {
         EXPECT_EQ(current, first) << "a reload left the page";
         return ++*polls_after_reload == 20;
       }},
  };
  std::vector<std::string> reached;
  std::unique_ptr<LoopPoller> poller;
  std::function<void(platform::NativeWindow&)> take_step = [&](platform::NativeWindow& window) {
    if (reached.size() == steps.size()) return ignore_result(window.close());
    const Step& step = steps[reached.size()];
    platform::PageEngine& engine = subject().engine_of(window);
    step.act(engine);
    poller = std::make_unique<LoopPoller>(
        *backend, [&] { return step.reached(engine.current_url()); },
        [&] {
          reached.push_back(step.name);
          backend->post([&] { take_step(window); });
        });
  };
  const WindowRun run = run_window(
      *backend, subject(), context, [&](platform::NativeWindow& window) { take_step(window); },
      [](platform::NativeWindow&, const std::vector<std::string>&) {});
  poller.reset();

  ASSERT_FALSE(run.create_error) << run.create_error->message;
  EXPECT_EQ(run.status, 0) << "a step's outcome never came";
  std::vector<std::string> expected;
  for (const auto& step : steps) expected.push_back(step.name);
  EXPECT_EQ(reached, expected);
}

// --- the window shell on this back end ------------------------------------------------

// A facility that posts a task and asks to exit while the application is being set up.
class EarlyExit final : public platform::Facility {
 public:
  explicit EarlyExit(std::vector<std::string>& journal) : journal_(journal) {}
  std::string_view name() const override { return "early-exit"; }
  Result<platform::SetupOutcome> setup(platform::App& app) override {
    app.post([this, weak = app.downgrade()] {
      const auto app = weak.lock();
      if (app) journal_.push_back(app->is_loop_thread() ? "task" : "task elsewhere");
    });
    app.exit(4);
    return platform::SetupOutcome::Continue;
  }
  void on_run_event(platform::App&, platform::RunEvent event) override {
    if (event == platform::RunEvent::Ready) journal_.push_back("ready");
    if (event == platform::RunEvent::Exit) journal_.push_back("exit");
  }

 private:
  std::vector<std::string>& journal_;
};

TEST_P(BackendContract, ATaskAndAnExitFromSetUpWaitForTheLoopAndItEndsWithThatStatus) {
  auto backend = subject().make();
  platform::Backend* loop = backend.get();
  std::vector<std::string> journal;
  platform::AppBuilder builder(std::move(backend));
  builder.facility(std::make_shared<EarlyExit>(journal)).setup([&](platform::App&) -> Status {
    journal.push_back("hook");
    return {};
  });
  auto built = std::move(builder).build(subject().context());
  ASSERT_TRUE(built) << built.error().message;
  auto* app = std::get_if<platform::App>(&*built);
  ASSERT_NE(app, nullptr);
  EXPECT_TRUE(journal.empty());

  std::optional<Result<int>> status;
  {
    Watchdog watchdog(*loop);
    status = app->run();
  }
  ASSERT_TRUE(*status) << (*status).error().message;
  EXPECT_EQ(**status, 4);
  EXPECT_THAT(journal, ElementsAre("hook", "ready", "task", "exit"));
}

TEST_P(BackendContract, WindowQueriesFromAnotherThreadAreAnsweredWhileTheLoopRunsThenFail) {
  auto backend = subject().make();
  platform::Backend* loop = backend.get();
  std::optional<platform::Window> window;
  std::optional<Result<bool>> while_running;
  std::thread asker;
  platform::AppBuilder builder(std::move(backend));
  builder.setup([&](platform::App& app) -> Status {
    auto made = app.window_builder(subject().window());
    if (!made) return std::unexpected(made.error());
    auto built = made->build();
    if (!built) return std::unexpected(built.error());
    window = *built;
    // Waits for the loop's answer, then ends the loop.
    asker = std::thread([&while_running, app, queried = *built] {
      while_running = queried.is_visible();
      app.exit(0);
    });
    return {};
  });
  auto built = std::move(builder).build(subject().context());
  ASSERT_TRUE(built) << built.error().message;
  auto* app = std::get_if<platform::App>(&*built);
  ASSERT_NE(app, nullptr);

  std::optional<Result<int>> status;
  {
    Watchdog watchdog(*loop);
    status = app->run();
  }
  if (asker.joinable()) asker.join();
  ASSERT_TRUE(*status) << (*status).error().message;
  EXPECT_EQ(**status, 0);
  ASSERT_TRUE(while_running);
  EXPECT_EQ(*while_running, false) << "the window is built hidden";

  // The application still lives, its loop does not: the query must not wait for it.
  ASSERT_TRUE(window);
  auto answer = std::make_shared<std::promise<Result<bool>>>();
  auto answered = answer->get_future();
  // Detached: a query that waits for ever must not hang the test too.
  std::thread([answer, queried = *window] { answer->set_value(queried.is_visible()); }).detach();
  ASSERT_EQ(answered.wait_for(BOUND), std::future_status::ready) << "the query waits";
  const auto after = answered.get();
  ASSERT_FALSE(after);
  EXPECT_EQ(after.error().message, "the event loop has ended");
}

}  // namespace
}  // namespace tavelmir::testing
