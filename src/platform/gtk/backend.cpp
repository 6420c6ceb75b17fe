#include "platform/gtk/backend.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <string>
#include <utility>

#include "platform/gtk/monitors.h"
#include "platform/gtk/native_window.h"
#include "platform/gtk/profile.h"
#include "platform/gtk/web_view.h"

namespace tavelmir::platform::gtk {
namespace {

// SIGTERM (the session ending, a service manager stopping the program) closes every window
// as its close button would, so the shell ends as when the user closes it: its state is
// kept and it exits with 0. Where no input reaches the window (a compositor without a
// seat) it is also the way to end it in order. Before there is a window the loop just ends.
gboolean close_every_window(gpointer loop) {
  GList* windows = gtk_window_list_toplevels();  // the list is ours, the windows are not
  if (windows == nullptr) g_main_loop_quit(static_cast<GMainLoop*>(loop));
  for (GList* item = windows; item != nullptr; item = item->next) {
    gtk_window_close(GTK_WINDOW(item->data));
  }
  g_list_free(windows);
  return G_SOURCE_CONTINUE;
}

}  // namespace

GtkBackend::GtkBackend()
    : loop_thread_(std::this_thread::get_id()),
      loop_(util::GMainLoopRef::adopt(g_main_loop_new(/*context=*/nullptr, /*is_running=*/FALSE))),
      tasks_(TaskQueue::create(g_main_loop_get_context(loop_.get()))) {}

GtkBackend::~GtkBackend() = default;

Status GtkBackend::init(const config::AppContext& context) {
  loop_thread_ = std::this_thread::get_id();
  if (initialized_) return {};
  const bool first_in_process = gdk_display_get_default() == nullptr;
  if (first_in_process) {
    if (g_get_prgname() == nullptr && !context.package.package_name.empty()) {
      g_set_prgname(context.package.package_name.c_str());
    }
    if (!context.config.display_name.empty()) {
      g_set_application_name(context.config.display_name.c_str());
    }
  }
  // GTK parses no command line here: the command line belongs to the shell's facilities.
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = gdk_get_display_arg_name();
    if (display == nullptr) display = g_getenv("DISPLAY");
    return fail(std::string("cannot open display ") +
                (display != nullptr && *display != '\0' ? display : "(unset)"));
  }
  initialized_ = true;
  trace_.mark("display open");
  return {};
}

int GtkBackend::run(std::function<void()> on_ready) {
  loop_thread_ = std::this_thread::get_id();
  if (on_ready) {
    // An idle source fires only once the loop iterates, that is, after it has started.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(on_ready)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  }
  const guint terminate = g_unix_signal_add(SIGTERM, close_every_window, loop_.get());
  g_main_loop_run(loop_.get());
  g_source_remove(terminate);
  return exit_status_.load();
}

void GtkBackend::quit(int status) {
  exit_status_.store(status);
  // Queued, so that a quit before or during start-up still ends the loop once it runs.
  tasks_->post([loop = loop_] { g_main_loop_quit(loop.get()); });
}

void GtkBackend::post(std::function<void()> task) { tasks_->post(std::move(task)); }

bool GtkBackend::is_loop_thread() const { return std::this_thread::get_id() == loop_thread_; }

Result<std::unique_ptr<NativeWindow>> GtkBackend::create_window(
    const config::WindowDeclaration& declaration, const config::AppContext& context,
    NativeWindowCallbacks callbacks) {
  if (!initialized_) return fail("the GTK back end is not initialised");
  auto profile = prepare_web_profile(declaration, context.config.identifier);
  if (!profile) return std::unexpected(profile.error());
  auto web_context = make_web_context(*profile, declaration, context);
  if (!web_context) return std::unexpected(web_context.error());
  trace_.mark("web context made");
  return GtkNativeWindow::create(declaration, context, web_context->get(), std::move(callbacks));
}

Result<std::vector<Monitor>> GtkBackend::monitors() const {
  if (!initialized_) return fail("the GTK back end is not initialised");
  return list_monitors(gdk_display_get_default());
}

}  // namespace tavelmir::platform::gtk
