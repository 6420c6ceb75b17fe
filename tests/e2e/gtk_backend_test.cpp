// The GTK back end against a real X display (Xvfb + openbox), through the Backend interface.
// Geometry expectations are written in logical pixels times the window's scale factor, so
// the suite also runs with GDK_SCALE=2.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "config/build_app_context.h"
#include "platform/gtk/backend.h"
#include "platform/gtk/navigation_hooks.h"
#include "url/url.h"
#include "util/handles_linux.h"
#include "x_session.h"

namespace tavelmir::platform::gtk {
namespace {

using namespace std::chrono_literals;

// Borrowed, not owned: DisplayEnvironment keeps the session. It is set only after the session
// reports no error, so it stays null when the display failed to start.
testing::XSession* g_session = nullptr;  // test-only: the display shared by every case

// GoogleTest runs SetUp before the first test and TearDown after the last, so the cases share one
// display instead of starting an X server each.
class DisplayEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // The size is what the monitor test expects back. It also leaves room for the largest window
    // used here at scale 2: 1280x800 logical becomes 2560x1600 physical.
    session_ = std::make_unique<testing::XSession>(3840, 2160);
    // A failed assert returns from SetUp at once, so g_session is not pointed at a session that
    // did not start.
    ASSERT_EQ(session_->error(), "");
    g_session = session_.get();
  }
  void TearDown() override {
    // Cleared before the session is destroyed, so the global never points at a dead object.
    g_session = nullptr;
    session_.reset();
  }

 private:
  std::unique_ptr<testing::XSession> session_;
};
// Registration happens during static initialisation, before main runs the tests. GoogleTest takes
// ownership of the environment and deletes it, so nothing here may; the variable exists only to
// hold the call.
[[maybe_unused]] auto* const display_environment =
    ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);

// The link gives the new-window test something to click. The script logs key presses for the zoom
// test: Ctrl+0 appends "C-0 " and a plain a appends "a ".
constexpr const char* kPage = R"html(<!doctype html>
<html><head><title>asset page</title></head><body>
<a id="blank" href="https://new-window.example/link" target="_blank">new window</a>
<script>
  window.keys = "";
  document.addEventListener("keydown", (e) => { window.keys += (e.ctrlKey ? "C-" : "") + e.key + " "; });
</script>
</body></html>)html";
// The path has to match the "/page.html" key that SetUp puts in the asset table, and tests compare
// this exact text with hrefs and WebKit's URIs.
constexpr const char* kPageUrl = "tavelmir-asset://localhost/page.html";

// Iterates the default main context until done() holds or the bound passes.
bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 15s) {
  // A steady clock keeps the bound right even if the system time is changed during a run.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the deadline, so one that already holds succeeds without a
  // single loop iteration.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // The iteration does not block, because a blocking one could sleep past the deadline when no
    // event arrives. The 2 ms pause is taken only when nothing was dispatched, which avoids
    // spinning.
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(2ms);
  }
  return true;
}

// The condition never holds, so this runs the loop for the whole span. Tests use it to give
// something unwanted, such as a second answer or a refused load, time to show up.
void pump_for(std::chrono::milliseconds span) {
  pump_until([] { return false; }, span);
}

// A parse failure is recorded as a non-fatal failure and an empty Url is returned, since the fatal
// ASSERT macros cannot be used in a function that returns a value.
url::Url parse_url(const char* text) {
  auto parsed = url::parse(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed.has_value() ? parsed.value() : url::Url{};
}

// A window's web view: its child, under the overlay that holds the find bar; null if none.
WebKitWebView* web_view_of(GtkWidget* window) {
  // Both casts rely on the widget being a GtkBin. The type checks below let other children, such
  // as a message dialog's content box, come out as null.
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
  if (child != nullptr && GTK_IS_OVERLAY(child)) child = gtk_bin_get_child(GTK_BIN(child));
  return child != nullptr && WEBKIT_IS_WEB_VIEW(child) ? WEBKIT_WEB_VIEW(child) : nullptr;
}

// Message dialogs are toplevels too but hold no web view, so an open question does not change this
// count.
std::vector<GtkWindow*> toplevels_with_web_view() {
  std::vector<GtkWindow*> found;
  // GTK hands over the list but not the windows in it, so the owner frees the list cells alone.
  const std::unique_ptr<GList, util::FreeWith<g_list_free>> list(gtk_window_list_toplevels());
  for (GList* item = list.get(); item != nullptr; item = item->next) {
    if (web_view_of(GTK_WIDGET(item->data)) != nullptr) found.push_back(GTK_WINDOW(item->data));
  }
  return found;
}

// State shared by evaluate() and its completion callback; done is what the pumping loop waits for.
struct Evaluation {
  bool done = false;
  std::string value;
};

// Runs a script in the page as a user action would (WebKit counts it as a user gesture).
std::string evaluate(WebKitWebView* view, const std::string& script) {
  // Shared ownership matters on a timeout: evaluate() then returns first, and a late callback
  // still writes to live memory through its own copy of the pointer.
  auto outcome = std::make_shared<Evaluation>();
  // A length of -1 means the script is null-terminated. The null world name selects the page's own
  // script world, which is why window.keys is visible to the tests.
  webkit_web_view_evaluate_javascript(
      view, script.c_str(), -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // The heap-allocated shared_ptr carries C++ ownership through the single void pointer that
        // GIO offers.
        auto* held = static_cast<std::shared_ptr<Evaluation>*>(data);
        util::GErrorOwner error;
        const auto value =
            util::GObjectRef<JSCValue>::adopt(webkit_web_view_evaluate_javascript_finish(
                WEBKIT_WEB_VIEW(source), result, error.out()));
        // A script that throws does not fail here: its message comes back as "error: ..." and the
        // caller's comparison shows it.
        if (value) {
          (*held)->value = util::GText(jsc_value_to_string(value.get())).get();
        } else {
          (*held)->value = "error: " + error.message();
        }
        (*held)->done = true;
        // Balances the new in the call; the completion callback runs once, so the holder is freed
        // once.
        delete held;
      },
      new std::shared_ptr<Evaluation>(outcome));
  EXPECT_TRUE(pump_until([&] { return outcome->done; })) << script;
  return outcome->value;
}

// GoogleTest builds a new fixture for each test, so the back end, the context and the recorded
// events start fresh. The callbacks append to the vectors below, and tests pump the loop until the
// expected entries appear.
class GtkBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(g_session, nullptr);
    auto context = config::build_app_context("https://localhost:47443");
    ASSERT_TRUE(context.has_value()) << context.error().message;
    app_ = std::move(*context);
    const std::string page = kPage;
    // The page goes into the table before init() is given the context, under the path that
    // kPageUrl asks for.
    app_.asset_table.assets["/page.html"] = std::vector<std::uint8_t>(page.begin(), page.end());
    ASSERT_TRUE(backend_.init(app_).has_value());
  }

  // The window must go here, not in the destructor: its callbacks capture this, and the recording
  // vectors, declared after window_, would be destroyed before it. The short pump runs work queued
  // by the destruction, such as the Dismissed answer to an open question.
  void TearDown() override {
    window_.reset();
    pump_for(50ms);
  }

  // The first window of the built configuration with only its start URL replaced, so the tests
  // that expect a title, size or colour check the configured values.
  config::WindowDeclaration main_declaration() const {
    config::WindowDeclaration declaration = app_.config.windows.front();
    declaration.start_url = parse_url(kPageUrl);
    return declaration;
  }

  // The hooks capture the fixture by pointer, so a window made with them must not outlive it.
  NativeWindowCallbacks callbacks() {
    NativeWindowCallbacks result;
    result.navigation = [this](const url::Url& url) {
      navigations_.emplace_back(url.href());
      return url.scheme() == "tavelmir-asset" || url.scheme() == "about";
    };
    // Denying keeps the request from opening anything; the recorded URL is the only trace of it.
    result.new_window = [this](const url::Url& url, const NewWindowFeatures&) {
      new_windows_.emplace_back(url.href());
      return NewWindowResponse::Deny;
    };
    result.event = [this](const WindowEvent& event) { events_.push_back(event); };
    return result;
  }

  // Builds the window and waits for its page.
  void open(const config::WindowDeclaration& declaration) {
    auto window = backend_.create_window(declaration, app_, callbacks());
    ASSERT_TRUE(window.has_value()) << window.error().message;
    window_ = std::move(*window);
    const auto windows = toplevels_with_web_view();
    // Exactly one also catches a window left behind by an earlier test, which would make front()
    // ambiguous.
    ASSERT_EQ(windows.size(), 1u);
    gtk_window_ = windows.front();
    web_view_ = web_view_of(GTK_WIDGET(gtk_window_));
    // Connected before the loop is pumped, so the start page's commit, which is delivered through
    // the loop, is not missed. The unary plus turns the lambda into a plain function pointer, as
    // G_CALLBACK needs, so the fixture travels as the data argument.
    g_signal_connect(web_view_, "load-changed",
                     G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
                       auto* self = static_cast<GtkBackendTest*>(data);
                       if (event == WEBKIT_LOAD_COMMITTED) {
                         self->committed_.emplace_back(webkit_web_view_get_uri(view));
                       } else if (event == WEBKIT_LOAD_FINISHED) {
                         ++self->finished_loads_;
                       }
                     }),
                     this);
    // With no start URL there is no page to wait for, and the wait below would only run into its
    // time limit.
    if (declaration.start_url.href().empty()) return;
    ASSERT_TRUE(pump_until([&] { return finished_loads_ > 0; }));
    // The whole list is compared, so a redirect or a second load of the start page fails here too.
    ASSERT_EQ(committed_, std::vector<std::string>{std::string(declaration.start_url.href())});
  }

  void open_and_show() {
    open(main_declaration());
    ASSERT_TRUE(window_->show().has_value());
    // Mapping is completed by the loop after show() returns; the size, position and focus tests
    // need a window that is really on screen.
    ASSERT_TRUE(pump_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(gtk_window_)); }));
  }

  // GDK's whole-number scale of the window (GDK_SCALE in the scaled run).
  std::uint32_t scale() const {
    return static_cast<std::uint32_t>(gtk_widget_get_scale_factor(GTK_WIDGET(gtk_window_)));
  }

  // Turns logical pixels into the physical ones the back end speaks: 1280x800 stays as it is at
  // scale 1 and becomes 2560x1600 at scale 2.
  PhysicalSize physical(std::uint32_t width, std::uint32_t height) const {
    return {width * scale(), height * scale()};
  }

  // Picks one alternative out of the event variant and keeps arrival order, so back() is the
  // latest event of that type.
  template <class Event>
  std::vector<Event> events_of() const {
    std::vector<Event> found;
    for (const auto& event : events_) {
      if (const auto* typed = std::get_if<Event>(&event)) found.push_back(*typed);
    }
    return found;
  }

  GtkBackend backend_;
  config::AppContext app_;
  std::unique_ptr<NativeWindow> window_;
  // Both raw pointers are borrowed and set by open(). They must not be used once the window is
  // closed or dropped.
  GtkWindow* gtk_window_ = nullptr;
  WebKitWebView* web_view_ = nullptr;
  std::vector<std::string> navigations_;
  std::vector<std::string> new_windows_;
  std::vector<std::string> committed_;
  int finished_loads_ = 0;
  std::vector<WindowEvent> events_;
};

// --- event loop ---------------------------------------------------------------------

TEST_F(GtkBackendTest, RunCallsOnReadyOnceInsideTheLoopAndReturnsTheQuitStatus) {
  int ready_calls = 0;
  int depth_at_ready = 0;
  const int status = backend_.run([&] {
    ++ready_calls;
    // GLib's depth is above zero only while a source is being dispatched, so this tells a call
    // from inside the loop from one made by run() before it starts.
    depth_at_ready = g_main_depth();
    backend_.quit(7);
  });
  EXPECT_EQ(status, 7);
  EXPECT_EQ(ready_calls, 1);
  EXPECT_GT(depth_at_ready, 0);
}

TEST_F(GtkBackendTest, QuitBeforeRunEndsTheLoopOnceItRuns) {
  backend_.quit(3);
  // The status given before the loop existed must be kept and returned. The ready callback passed
  // here is empty.
  EXPECT_EQ(backend_.run({}), 3);
}

// One back end a signal: a back end runs its loop once, and its first quit status holds.
class TerminationSignal : public GtkBackendTest, public ::testing::WithParamInterface<int> {};

TEST_P(TerminationSignal, EndsTheLoopWithItsConventionalStatus) {
  // Raised inside the loop: heard as an event of it, not with the default action (which
  // would end this test process).
  const int signal_number = GetParam();
  const int status = backend_.run([&] { ASSERT_EQ(::raise(signal_number), 0); });
  // The shell convention for a process ended by a signal: SIGHUP is 1 and gives 129, SIGINT is 2
  // and gives 130, SIGTERM is 15 and gives 143.
  EXPECT_EQ(status, 128 + signal_number) << strsignal(signal_number);
}

// The abbreviated signal name becomes the test's suffix, such as TERM, so a failure shows which
// signal it was.
INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST_F(GtkBackendTest, PostedTasksRunOnTheLoopThreadInTheOrderEachThreadPosted) {
  constexpr int kPerThread = 200;
  // Plain vectors are enough because the posted tasks alone write to them, and those are expected
  // on the loop thread. Each is indexed by the thread that posted.
  std::vector<int> seen[2];
  std::atomic<int> off_loop_thread{0};
  std::atomic<bool> worker_saw_loop_thread{false};
  // Starts at 400, two threads with 200 tasks each. The task that brings it to zero quits the
  // loop, so run() returns only after the last one has been counted.
  std::atomic<int> remaining{2 * kPerThread};
  const int status = backend_.run([&] {
    for (int t = 0; t < 2; ++t) {
      // The threads are detached because joining them here would block the loop that has to run
      // their tasks.
      std::thread([&, t] {
        if (backend_.is_loop_thread()) worker_saw_loop_thread = true;
        for (int i = 0; i < kPerThread; ++i) {
          backend_.post([&, t, i] {
            if (!backend_.is_loop_thread()) ++off_loop_thread;
            seen[t].push_back(i);
            if (--remaining == 0) backend_.quit(0);
          });
        }
      }).detach();
    }
  });
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(worker_saw_loop_thread);
  EXPECT_EQ(off_loop_thread, 0);
  // Order is checked within each thread only; how the two threads' tasks interleave is left open.
  for (const auto& order : seen) {
    ASSERT_EQ(order.size(), static_cast<std::size_t>(kPerThread));
    for (int i = 0; i < kPerThread; ++i) EXPECT_EQ(order[i], i);
  }
}

TEST_F(GtkBackendTest, ATaskPostedOnTheLoopThreadRunsLaterNotInsidePost) {
  bool inner_ran = false;
  // Starts as true, so the test also fails if the ready callback never runs and never overwrites
  // it.
  bool ran_inside_post = true;
  backend_.run([&] {
    backend_.post([&] {
      inner_ran = true;
      backend_.quit(0);
    });
    // Sampled as soon as post() returns, before control goes back to the loop; a task run directly
    // by post() would already have set the flag.
    ran_inside_post = inner_ran;
  });
  EXPECT_TRUE(inner_ran);
  EXPECT_FALSE(ran_inside_post);
}

// --- the window as declared ---------------------------------------------------------

TEST_F(GtkBackendTest, WindowIsBuiltHiddenWithTheDeclaredProperties) {
  open(main_declaration());
  // Compared with false instead of negated, because the call returns a result that may hold an
  // error: an error does not equal false, so it fails the test.
  EXPECT_EQ(window_->is_visible(), false);
  EXPECT_FALSE(gtk_widget_get_mapped(GTK_WIDGET(gtk_window_)));
  EXPECT_STREQ(gtk_window_get_title(gtk_window_), "Tavelmir");
  EXPECT_TRUE(gtk_window_get_resizable(gtk_window_));
  EXPECT_TRUE(gtk_window_get_decorated(gtk_window_));

  WebKitSettings* settings = webkit_web_view_get_settings(web_view_);
  EXPECT_TRUE(webkit_settings_get_enable_javascript(settings));
  EXPECT_FALSE(webkit_settings_get_enable_developer_extras(settings));
  GdkRGBA background{};
  webkit_web_view_get_background_color(web_view_, &background);
  // GdkRGBA keeps channels as fractions from 0 to 1. Rounding back to a byte avoids comparing
  // inexact values: 13/255 is about 0.051, which times 255 rounds to 13, or 0x0D.
  EXPECT_EQ(std::lround(background.red * 255), 0x0D);
  EXPECT_EQ(std::lround(background.green * 255), 0x0E);
  EXPECT_EQ(std::lround(background.blue * 255), 0x16);
  EXPECT_EQ(background.alpha, 1.0);

  // The icon is the context's own pixels, not a copy.
  GdkPixbuf* icon = gtk_window_get_icon(gtk_window_);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(gdk_pixbuf_get_width(icon), 32);
  // The same address means the pixbuf borrows the buffer, so app_ has to outlive the window. The
  // read-only accessor is needed, because gdk_pixbuf_get_pixels may copy read-only data and give
  // another address.
  EXPECT_EQ(gdk_pixbuf_read_pixels(icon), app_.default_window_icon.rgba.data());
}

TEST_F(GtkBackendTest, FileDropsAreAcceptedAsDeclared) {
  open(main_declaration());
  // GTK keeps a target list only for a widget registered as a drop destination; the opposite case
  // below expects null.
  EXPECT_NE(gtk_drag_dest_get_target_list(GTK_WIDGET(web_view_)), nullptr);
}

// The opposite of every switch the shell declares, so that an inverted flag shows.
TEST_F(GtkBackendTest, OppositeDeclarationsReachGtkAndWebKit) {
  auto declaration = main_declaration();
  declaration.title = "Other";
  declaration.drag_drop_enabled = false;
  declaration.javascript_enabled = false;
  declaration.devtools = true;
  declaration.decorations = false;
  declaration.resizable = false;
  declaration.user_agent = "TavelmirTest/1";
  open(declaration);
  EXPECT_STREQ(gtk_window_get_title(gtk_window_), "Other");
  EXPECT_EQ(gtk_drag_dest_get_target_list(GTK_WIDGET(web_view_)), nullptr);
  WebKitSettings* settings = webkit_web_view_get_settings(web_view_);
  EXPECT_FALSE(webkit_settings_get_enable_javascript(settings));
  EXPECT_TRUE(webkit_settings_get_enable_developer_extras(settings));
  EXPECT_STREQ(webkit_settings_get_user_agent(settings), "TavelmirTest/1");
  EXPECT_FALSE(gtk_window_get_decorated(gtk_window_));
  EXPECT_FALSE(gtk_window_get_resizable(gtk_window_));
}

TEST_F(GtkBackendTest, ShownWindowHasTheDeclaredClientSizeInPhysicalPixels) {
  open_and_show();
  EXPECT_EQ(window_->is_visible(), true);
  // The window manager settles the size after mapping, so it is awaited, not read once.
  ASSERT_TRUE(pump_until([&] { return window_->inner_size() == physical(1280, 800); }))
      << window_->inner_size()->width << "x" << window_->inner_size()->height;
  // GTK allocations are in logical pixels, so 1280 and 800 are compared without the scale factor,
  // unlike inner_size().
  GtkAllocation allocation{};
  ASSERT_TRUE(pump_until([&] {
    gtk_widget_get_allocation(GTK_WIDGET(web_view_), &allocation);
    return allocation.width == 1280;
  }));
  EXPECT_EQ(allocation.height, 800) << "the web view fills the window";
}

TEST_F(GtkBackendTest, WindowCannotBeSizedBelowTheDeclaredMinimum) {
  open_and_show();
  // The request itself succeeds and the limit shows in the result. At scale 2, 200x200 is asked
  // for and 1800x1200 is expected.
  ASSERT_TRUE(window_->set_size(physical(100, 100)).has_value());
  EXPECT_TRUE(pump_until([&] { return window_->inner_size() == physical(900, 600); }))
      << window_->inner_size()->width << "x" << window_->inner_size()->height;
  // A size above the minimum must still be followed exactly, which shows that the limit does not
  // pin the window.
  ASSERT_TRUE(window_->set_size(physical(1000, 700)).has_value());
  EXPECT_TRUE(pump_until([&] { return window_->inner_size() == physical(1000, 700); }));
}

TEST_F(GtkBackendTest, MovesAndResizesAreRequestedAndReportedInPhysicalPixels) {
  open_and_show();
  // Multiplying by the scale keeps the target on a whole logical pixel: at scale 2, 240,180 is
  // exactly 120,90 to GTK, so the position can match without rounding.
  const PhysicalPosition target{static_cast<std::int32_t>(120 * scale()),
                                static_cast<std::int32_t>(90 * scale())};
  ASSERT_TRUE(window_->set_position(target).has_value());
  ASSERT_TRUE(pump_until([&] { return window_->outer_position() == target; }))
      << window_->outer_position()->x << "," << window_->outer_position()->y;
  // Only the latest event has to match, as the window may report other positions on the way.
  EXPECT_TRUE(pump_until([&] {
    const auto moves = events_of<WindowMoved>();
    return !moves.empty() && moves.back().position == target;
  }));

  ASSERT_TRUE(window_->set_size(physical(1100, 750)).has_value());
  EXPECT_TRUE(pump_until([&] {
    const auto sizes = events_of<WindowResized>();
    return !sizes.empty() && sizes.back().size == physical(1100, 750);
  }));
  EXPECT_EQ(window_->inner_size(), physical(1100, 750));
}

TEST_F(GtkBackendTest, MaximizeMinimizeAndUnminimizeAreTracked) {
  open_and_show();
  EXPECT_EQ(window_->is_maximized(), false);
  ASSERT_TRUE(window_->maximize().has_value());
  // The window manager carries out the state change, so a successful maximize() only means it was
  // requested.
  EXPECT_TRUE(pump_until([&] { return window_->is_maximized() == true; }));

  gtk_window_iconify(gtk_window_);  // as the user would, from the title bar
  ASSERT_TRUE(pump_until([&] { return window_->is_minimized() == true; }));
  ASSERT_TRUE(window_->unminimize().has_value());
  EXPECT_TRUE(pump_until([&] { return window_->is_minimized() == false; }));
}

TEST_F(GtkBackendTest, MonitorsAreReportedInPhysicalPixels) {
  open_and_show();
  auto monitors = backend_.monitors();
  ASSERT_TRUE(monitors.has_value());
  ASSERT_EQ(monitors->size(), 1u);
  // Not multiplied by the scale on purpose: with GDK_SCALE=2, GDK sees a 1920x1080 monitor and the
  // back end has to turn that back into 3840x2160.
  EXPECT_EQ(monitors->front(), (Monitor{0, 0, 3840, 2160}));
}

// --- closing ------------------------------------------------------------------------

TEST_F(GtkBackendTest, CloseRaisesCloseRequestedThenDestroyedAndLaterRequestsFail) {
  open_and_show();
  // Drops the events from showing the window, so that indexes 0 and 1 below are the ones raised by
  // closing.
  events_.clear();
  ASSERT_TRUE(window_->close().has_value());
  // The loop is not pumped after close(), so both events must have been raised before it returned.
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<WindowCloseRequested>(events_[0]));
  EXPECT_TRUE(std::holds_alternative<WindowDestroyed>(events_[1]));
  EXPECT_TRUE(toplevels_with_web_view().empty());
  // The object outlives its native window; calls on it must then report an error instead of
  // reaching for the destroyed widget.
  EXPECT_FALSE(window_->show().has_value());
  EXPECT_FALSE(window_->inner_size().has_value());
  EXPECT_FALSE(window_->close().has_value());
}

TEST_F(GtkBackendTest, CloseFromTheWindowManagerIsNeverVetoed) {
  open_and_show();
  events_.clear();
  gtk_window_close(gtk_window_);  // the same delete event the window manager sends
  // Unlike close() above, gtk_window_close only queues the delete event, so the loop has to run
  // before anything is raised.
  ASSERT_TRUE(pump_until([&] { return events_.size() >= 2; }));
  EXPECT_TRUE(std::holds_alternative<WindowCloseRequested>(events_[0]));
  EXPECT_TRUE(std::holds_alternative<WindowDestroyed>(events_[1]));
  EXPECT_TRUE(toplevels_with_web_view().empty());
}

TEST_F(GtkBackendTest, DroppingTheWindowObjectDestroysTheWindowWithoutCallbacks) {
  open_and_show();
  events_.clear();
  // The owner dropping the object already knows the window is going, so neither CloseRequested nor
  // Destroyed is expected, in contrast to close().
  window_.reset();
  EXPECT_TRUE(toplevels_with_web_view().empty());
  EXPECT_TRUE(events_.empty());
}

// --- questions ------------------------------------------------------------------------

const Question kQuestion{"Tavelmir", "Tavelmir wants to use your microphone",
                         "Your answer is remembered.", "Allow", "Don't allow"};

// The message dialogs over `parent`.
std::vector<GtkWindow*> dialogs_over(GtkWindow* parent) {
  std::vector<GtkWindow*> found;
  const std::unique_ptr<GList, util::FreeWith<g_list_free>> list(gtk_window_list_toplevels());
  for (GList* item = list.get(); item != nullptr; item = item->next) {
    auto* window = GTK_WINDOW(item->data);
    // A dialog counts only when it is visible, so a question still waiting its turn is not taken
    // for one on screen.
    if (GTK_IS_MESSAGE_DIALOG(window) && gtk_window_get_transient_for(window) == parent &&
        gtk_widget_get_visible(GTK_WIDGET(window))) {
      found.push_back(window);
    }
  }
  return found;
}

std::string property_text(gpointer object, const char* name) {
  // For a string property g_object_get returns a fresh copy, which the owner below frees; a null
  // property becomes an empty string.
  gchar* value = nullptr;
  g_object_get(object, name, &value, nullptr);
  const util::GText owned(value);
  return owned ? owned.get() : "";
}

TEST_F(GtkBackendTest, AskShowsAModalDialogOverTheWindowWhereEnterSaysNo) {
  open_and_show();
  // Answered after the test's body, when the window goes at tear-down.
  auto answers = std::make_shared<std::vector<QuestionAnswer>>();
  // The vector is captured by value through the shared_ptr, because the answer arrives when the
  // locals of this body are gone.
  ASSERT_TRUE(
      window_->ask(kQuestion, [answers](QuestionAnswer answer) { answers->push_back(answer); })
          .has_value());
  EXPECT_TRUE(answers->empty());  // never inside ask()
  const auto dialogs = dialogs_over(gtk_window_);
  ASSERT_EQ(dialogs.size(), 1u);
  GtkWindow* dialog = dialogs.front();
  EXPECT_TRUE(gtk_window_get_modal(dialog));
  EXPECT_TRUE(gtk_window_get_destroy_with_parent(dialog));
  EXPECT_STREQ(gtk_window_get_title(dialog), "Tavelmir");
  EXPECT_EQ(property_text(dialog, "text"), kQuestion.text);
  EXPECT_EQ(property_text(dialog, "secondary-text"), kQuestion.detail);
  // Enter goes to the focused button, else to the default one: both are "Don't allow".
  GtkWidget* no = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_NO);
  GtkWidget* yes = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_YES);
  ASSERT_NE(no, nullptr);
  ASSERT_NE(yes, nullptr);
  EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(no)), "Don't allow");
  EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(yes)), "Allow");
  // Focus and default are checked separately, since a dialog can have its default on one button
  // and its focus on another.
  EXPECT_EQ(gtk_window_get_focus(dialog), no);
  EXPECT_EQ(gtk_window_get_default_widget(dialog), no);
}

TEST_F(GtkBackendTest, QuestionsAreShownOneAtATimeOldestFirst) {
  open_and_show();
  std::vector<std::string> answers;
  Question second = kQuestion;
  second.text = "And this too?";
  const Question* const asked[] = {&kQuestion, &second};
  for (const Question* question : asked) {
    ASSERT_TRUE(window_
                    ->ask(*question,
                          [&answers, text = question->text](QuestionAnswer answer) {
                            answers.push_back(text + (answer == QuestionAnswer::Yes ? ": yes"
                                                      : answer == QuestionAnswer::No
                                                          ? ": no"
                                                          : ": dismissed"));
                          })
                    .has_value());
  }
  auto dialogs = dialogs_over(gtk_window_);
  ASSERT_EQ(dialogs.size(), 1u) << "the second question's dialog came over the first";
  EXPECT_EQ(property_text(dialogs.front(), "text"), kQuestion.text);
  // Emits the same response as clicking the button with that response id, here "Allow".
  gtk_dialog_response(GTK_DIALOG(dialogs.front()), GTK_RESPONSE_YES);
  // The second dialog is shown from the loop after the first is answered. Its text is checked as
  // well as the count, so the first dialog lingering for a moment does not pass for it.
  ASSERT_TRUE(pump_until([&] {
    dialogs = dialogs_over(gtk_window_);
    return dialogs.size() == 1 && property_text(dialogs.front(), "text") == second.text;
  })) << "the second question never showed";
  gtk_dialog_response(GTK_DIALOG(dialogs.front()), GTK_RESPONSE_NO);
  ASSERT_TRUE(pump_until([&] { return answers.size() == 2; }));
  EXPECT_EQ(answers, (std::vector<std::string>{kQuestion.text + ": yes", second.text + ": no"}));
  EXPECT_TRUE(dialogs_over(gtk_window_).empty());
}

// The window going first, by each way it can go: the question is answered Dismissed, once,
// from the loop afterwards, and the dialog goes with it.
class WindowGoesFirst : public GtkBackendTest,
                        public ::testing::WithParamInterface<std::pair<const char*, int>> {};

TEST_P(WindowGoesFirst, TheQuestionIsDismissedOnceAfterwards) {
  open_and_show();
  std::vector<QuestionAnswer> answers;
  ASSERT_TRUE(window_->ask(kQuestion, [&](QuestionAnswer answer) { answers.push_back(answer); })
                  .has_value());
  ASSERT_EQ(dialogs_over(gtk_window_).size(), 1u);
  // The parameter picks the way to go: 0 closes the window and keeps the object, 1 destroys the
  // object itself.
  switch (GetParam().second) {
    case 0:
      ASSERT_TRUE(window_->close().has_value());
      break;
    case 1:
      window_.reset();
      break;
    default:
      break;
  }
  EXPECT_TRUE(toplevels_with_web_view().empty());
  EXPECT_TRUE(answers.empty());  // not in the middle of the window's destruction
  ASSERT_TRUE(pump_until([&] { return !answers.empty(); }));
  // Keeps the loop running after the first answer, so a second one would show in the comparison
  // below.
  pump_for(100ms);
  EXPECT_EQ(answers, std::vector<QuestionAnswer>{QuestionAnswer::Dismissed});
}

INSTANTIATE_TEST_SUITE_P(Ways, WindowGoesFirst,
                         ::testing::Values(std::pair{"Close", 0}, std::pair{"Drop", 1}),
                         [](const auto& info) { return std::string(info.param.first); });

TEST_F(GtkBackendTest, TheDialogsCloseBoxDismissesTheQuestionAndLeavesTheWindow) {
  open_and_show();
  std::vector<QuestionAnswer> answers;
  ASSERT_TRUE(window_->ask(kQuestion, [&](QuestionAnswer answer) { answers.push_back(answer); })
                  .has_value());
  const auto dialogs = dialogs_over(gtk_window_);
  ASSERT_EQ(dialogs.size(), 1u);
  // Aimed at the dialog, not at its parent, so only the question should end.
  gtk_window_close(dialogs.front());  // the delete event the window manager sends
  ASSERT_TRUE(pump_until([&] { return !answers.empty(); }));
  pump_for(100ms);
  EXPECT_EQ(answers, std::vector<QuestionAnswer>{QuestionAnswer::Dismissed});
  EXPECT_TRUE(dialogs_over(gtk_window_).empty());
  // An error from the call counts as not visible, so a window that went with the dialog fails
  // here.
  EXPECT_TRUE(window_->is_visible().value_or(false));
}

TEST_F(GtkBackendTest, AskOnAClosedWindowFailsAndNeverAnswers) {
  open_and_show();
  ASSERT_TRUE(window_->close().has_value());
  int answers = 0;
  // A failed ask() has to be handled through its result alone, as the callback is not going to
  // run.
  EXPECT_FALSE(window_->ask(kQuestion, [&](QuestionAnswer) { ++answers; }).has_value());
  pump_for(100ms);
  EXPECT_EQ(answers, 0);
}

// --- navigation -----------------------------------------------------------------------

TEST_F(GtkBackendTest, TheStartUrlAndScriptNavigationsAskTheHook) {
  open(main_declaration());
  ASSERT_FALSE(navigations_.empty());
  EXPECT_EQ(navigations_.front(), kPageUrl);

  // The script asks for a navigation the hook refuses; the trailing 1 is just the value evaluate()
  // gets back.
  evaluate(web_view_, "location.href = 'https://refused.example/next'; 1");
  ASSERT_TRUE(pump_until([&] { return navigations_.back() == "https://refused.example/next"; }));
  // A refusal has no event of its own to wait for, so a wrongly allowed load is given time to
  // appear.
  pump_for(300ms);
  EXPECT_STREQ(webkit_web_view_get_uri(web_view_), kPageUrl) << "a refused navigation never loads";
  for (const auto& uri : committed_) EXPECT_NE(uri, "https://refused.example/next");
}

TEST_F(GtkBackendTest, NavigateLoadsThroughTheHook) {
  open(main_declaration());
  // Forgets the start page's entry, so the comparison below shows that navigate() asks the hook
  // exactly once.
  navigations_.clear();
  ASSERT_TRUE(window_->navigate(parse_url("about:blank")).has_value());
  ASSERT_TRUE(
      pump_until([&] { return !committed_.empty() && committed_.back() == "about:blank"; }));
  EXPECT_EQ(navigations_, std::vector<std::string>{"about:blank"});

  ASSERT_TRUE(window_->navigate(parse_url("https://refused.example/")).has_value());
  ASSERT_TRUE(pump_until([&] { return navigations_.back() == "https://refused.example/"; }));
  pump_for(300ms);
  // After the refusal the view stays on the last allowed page, about:blank, not the start page.
  EXPECT_STREQ(webkit_web_view_get_uri(web_view_), "about:blank");
}

TEST_F(GtkBackendTest, NewWindowRequestsGoToTheirHookOnceAndOpenNothing) {
  open_and_show();
  navigations_.clear();
  // The click follows a target="_blank" link, the first of two routes to a new window; window.open
  // below is the other.
  evaluate(web_view_, "document.getElementById('blank').click(); 1");
  ASSERT_TRUE(pump_until([&] { return new_windows_.size() == 1; }));
  EXPECT_EQ(new_windows_[0], "https://new-window.example/link");

  evaluate(web_view_, "String(window.open('https://new-window.example/script'))");
  ASSERT_TRUE(pump_until([&] { return new_windows_.size() == 2; }));
  EXPECT_EQ(new_windows_[1], "https://new-window.example/script");

  // Time for a duplicate request or a stray navigation to arrive before the counts are checked
  // again.
  pump_for(300ms);
  EXPECT_EQ(new_windows_.size(), 2u) << "each request reaches the hook exactly once";
  EXPECT_TRUE(navigations_.empty()) << "new-window requests are not navigations of this view";
  EXPECT_EQ(toplevels_with_web_view().size(), 1u);
  EXPECT_STREQ(webkit_web_view_get_uri(web_view_), kPageUrl);
}

TEST(NavigationAllowed, RefusesWhatDoesNotParseWithoutAskingTheHook) {
  int asked = 0;
  // The comma operator counts the call and then gives the verdict, so asked shows whether the hook
  // was reached at all.
  const NavigationHook yes = [&](const url::Url&) { return ++asked, true; };
  const NavigationHook no = [&](const url::Url&) { return ++asked, false; };
  EXPECT_FALSE(navigation_allowed(yes, nullptr));
  // The bracket of the IPv6 host is never closed, so the text does not parse; the next case has no
  // scheme and no base to resolve it against.
  EXPECT_FALSE(navigation_allowed(yes, "https://[::1/"));
  EXPECT_FALSE(navigation_allowed(yes, "no scheme at all"));
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(navigation_allowed(yes, "https://localhost:47443/"));
  EXPECT_FALSE(navigation_allowed(no, "https://localhost:47443/"));
  // One call for each of the two valid URLs, one allowed and one refused; the three bad inputs
  // added none.
  EXPECT_EQ(asked, 2);
}

TEST(MayStartUnprompted, OnlyWhatAFrameMayLoadStartsAndOnlyPagesNeverHandedOutAskTheHook) {
  std::vector<std::string> asked;
  // This hook agrees to whatever it is asked, so each false in the table has to come from
  // may_start_unprompted itself.
  const NavigationHook hook = [&](const url::Url& url) {
    asked.emplace_back(url.href());
    return true;
  };
  struct Case {
    const char* uri;
    bool starts;
  };
  // Three outcomes are covered: web, data: and blob: URLs start without the hook, about: and asset
  // URLs start on its word, and other schemes, unparsable text and null are refused without
  // asking.
  for (const Case& c :
       {Case{"https://payments.example/form", true}, Case{"http://example.org/", true},
        Case{"about:blank", true}, Case{"data:text/html,x", true},
        Case{"blob:https://localhost:47443/0b5e5a9c", true},
        Case{"tavelmir-asset://localhost/page.html", true},
        Case{"mailto:someone@example.org", false}, Case{"tel:+15550100", false},
        Case{"tavelmir://open/story?id=1", false}, Case{"file:///etc/hostname", false},
        Case{"ms-msdt:/id PCWDiagnostic", false}, Case{"javascript:alert(1)", false},
        Case{"https://[::1/", false}, Case{nullptr, false}}) {
    EXPECT_EQ(may_start_unprompted(hook, c.uri), c.starts) << (c.uri != nullptr ? c.uri : "(null)");
  }
  // Only about: and the shell's own page were asked of the hook: nothing else could be
  // handed out.
  EXPECT_EQ(asked,
            (std::vector<std::string>{"about:blank", "tavelmir-asset://localhost/page.html"}));
  // With a refusing hook the two schemes that consult it turn to false, while the https address
  // still starts, as its result does not depend on the hook.
  const NavigationHook refuses = [](const url::Url&) { return false; };
  EXPECT_FALSE(may_start_unprompted(refuses, "tavelmir-asset://localhost/page.html"));
  EXPECT_FALSE(may_start_unprompted(refuses, "about:blank"));
  EXPECT_TRUE(may_start_unprompted(refuses, "https://payments.example/form"));
}

// --- keyboard zoom ----------------------------------------------------------------

TEST_F(GtkBackendTest, ZoomShortcutsReachThePageButNeverZoom) {
  open_and_show();
  // xdotool sends its keys to the focused window, so the test waits until this one is active
  // before typing.
  ASSERT_TRUE(window_->set_focus().has_value());
  ASSERT_TRUE(pump_until([&] { return gtk_window_is_active(gtk_window_) != FALSE; }));
  const std::string command =
      "xdotool key --clearmodifiers ctrl+plus ctrl+equal ctrl+minus ctrl+0 ctrl+KP_Add";
  // The command blocks until the keys are sent, so it runs on its own thread while this one keeps
  // the loop going.
  std::thread typist([&] { EXPECT_EQ(std::system(command.c_str()), 0); });
  pump_until([] { return false; }, 100ms);
  typist.join();
  // The page handles keys in the web process, some time after they are sent, so its log is polled.
  ASSERT_TRUE(pump_until([&] {
    return evaluate(web_view_, "window.keys").find("C-0") != std::string::npos;
  })) << evaluate(web_view_, "window.keys");
  // ctrl+KP_Add is sent after ctrl+0, so the log can match before the last key is handled; this
  // leaves time for it to have an effect.
  pump_for(200ms);
  EXPECT_EQ(webkit_web_view_get_zoom_level(web_view_), 1.0);
}

// --- internal asset scheme --------------------------------------------------------

TEST_F(GtkBackendTest, AssetSchemeServesTheTableAndAnswersNotFoundOtherwise) {
  open(main_declaration());
  // The title comes from kPage, which proves that the table's bytes were served and parsed as
  // HTML.
  EXPECT_EQ(evaluate(web_view_, "document.title"), "asset page");

  // Filled by the signal handler below; an empty uri means that no failure has been seen yet.
  struct Failure {
    std::string uri;
    GQuark domain = 0;
    int code = 0;
  } failure;
  g_signal_connect(web_view_, "load-failed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, const char* uri, GError* error,
                                  gpointer data) -> gboolean {
                     auto* seen = static_cast<Failure*>(data);
                     seen->uri = uri;
                     seen->domain = error->domain;
                     seen->code = error->code;
                     // TRUE tells WebKit that the failure is handled, so it does not load its own
                     // error page.
                     return TRUE;
                   }),
                   &failure);
  ASSERT_TRUE(window_->navigate(parse_url("tavelmir-asset://localhost/missing.html")).has_value());
  ASSERT_TRUE(pump_until([&] { return !failure.uri.empty(); }));
  EXPECT_EQ(failure.uri, "tavelmir-asset://localhost/missing.html");
  EXPECT_EQ(failure.domain, G_IO_ERROR);
  // The not-found error for a path missing from the table has to reach the view with its GIO
  // domain and code intact.
  EXPECT_EQ(failure.code, G_IO_ERROR_NOT_FOUND);
  // The handler points at a local, while the view lives until tear-down; left connected, a later
  // failure would write to a dead stack frame.
  g_signal_handlers_disconnect_by_data(web_view_, &failure);
}

// --- profile ------------------------------------------------------------------------

TEST_F(GtkBackendTest, ProfileFolderIsMadeUnderTheUserDataFolderForTheUserOnly) {
  const auto folder = std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "app.tavelmir.desktop";
  // Earlier tests open windows with the same default profile, so the folder may exist. Removing it
  // makes this window create it, and the mode checked is the one given at creation.
  std::filesystem::remove_all(folder);
  open(main_declaration());
  struct stat info {};
  ASSERT_EQ(stat(folder.c_str(), &info), 0) << folder;
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  // The mask drops the file-type bits and keeps the permissions: 0700 is read, write and enter for
  // the owner and nothing for group or others.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(GtkBackendTest, DeclaredDataDirectoryReplacesTheDefaultProfile) {
  // The test makes neither of the two levels, so the parent folder has to be created along with
  // the profile.
  const auto folder = std::filesystem::path(g_session->home()) / "declared" / "profile";
  auto declaration = main_declaration();
  declaration.data_directory = folder.string();
  open(declaration);
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST_F(GtkBackendTest, ProfileFolderThatCannotBeMadeFailsTheWindow) {
  const auto blocker = std::filesystem::path(g_session->home()) / "a-file";
  // A regular file where a parent folder is needed makes creation fail even for root, which
  // removing write permission would not.
  std::ofstream(blocker) << "not a folder";
  auto declaration = main_declaration();
  declaration.data_directory = (blocker / "profile").string();
  // Called directly because open() asserts success, and here the error is the expected result.
  auto window = backend_.create_window(declaration, app_, callbacks());
  ASSERT_FALSE(window.has_value());
  // The message has to name the folder, so that a user can tell which path was the trouble.
  EXPECT_NE(window.error().message.find((blocker / "profile").string()), std::string::npos)
      << window.error().message;
  // A failed creation must not leave a half-built window behind.
  EXPECT_TRUE(toplevels_with_web_view().empty());
}

}  // namespace
}  // namespace tavelmir::platform::gtk
