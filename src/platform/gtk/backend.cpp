#include "platform/gtk/backend.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <utility>

#include "platform/gtk/monitors.h"
#include "platform/gtk/native_window.h"
#include "platform/gtk/profile.h"
#include "platform/gtk/rendering_path.h"
#include "platform/gtk/web_view.h"

namespace tavelmir::platform::gtk {
namespace {

// Closes every dialog that is open, as its window's close button would. A dialog that runs
// a loop of its own (the print dialog) holds the end of the main loop until it returns.
void close_open_dialogs() {
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item != nullptr; item = item->next) {
    auto* window = static_cast<GtkWidget*>(item->data);
    if (GTK_IS_DIALOG(window) && gtk_widget_get_visible(window)) {
      gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_DELETE_EVENT);
    }
  }
  g_list_free(toplevels);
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
    // Both parts of the X11 WM_CLASS and the Wayland app_id are the desktop entry's id,
    // so a dock ties the window to its launcher (and a pinned icon to the running window).
    // (gtk_init sets the class from the program's name, capitalised: it is set after it.)
    if (g_get_prgname() == nullptr && !context.config.identifier.empty()) {
      g_set_prgname(context.config.identifier.c_str());
    }
    if (!context.config.display_name.empty()) {
      g_set_application_name(context.config.display_name.c_str());
    }
    // The web view makes the same choice (and reports a bad override) when it is made.
    apply_engine_environment(
        engine_environment(choose_rendering_path(read_rendering_inputs()).path));
  }
  // GTK parses no command line here: the command line belongs to the shell's facilities.
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = gdk_get_display_arg_name();
    if (display == nullptr) display = g_getenv("DISPLAY");
    return fail(std::string("cannot open display ") +
                (display != nullptr && *display != '\0' ? display : "(unset)"));
  }
  initialized_ = true;
  if (first_in_process && !context.config.identifier.empty()) {
    gdk_set_program_class(context.config.identifier.c_str());
  }
  // A termination signal ends the loop with the shell's conventional status for it, so
  // that every facility still hears Exit.
  signals_.emplace([this](int signal_number) { quit(TERMINATION_STATUS_BASE + signal_number); });
  trace_.mark("display open");
  return {};
}

int GtkBackend::run(std::function<void()> on_ready) {
  loop_thread_ = std::this_thread::get_id();
  if (on_ready) {
    // An idle source fires only once the loop iterates, that is, after it has started. Its
    // priority is above the task queue's, so that tasks posted before run (during set-up)
    // find the windows the start-up hook makes.
    g_idle_add_full(
        G_PRIORITY_HIGH,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(on_ready)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  }
  g_main_loop_run(loop_.get());
  std::lock_guard lock(quit_mutex_);
  return quit_status_.value_or(0);
}

void GtkBackend::quit(int status) {
  {
    std::lock_guard lock(quit_mutex_);
    if (!quit_status_) quit_status_ = status;
  }
  // Queued, so that a quit before or during start-up still ends the loop once it runs.
  tasks_->post([loop = loop_] {
    if (gdk_display_get_default() != nullptr) close_open_dialogs();
    g_main_loop_quit(loop.get());
  });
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

std::string GtkBackend::engine_version() const {
  if (!initialized_) return {};
  return "WebKitGTK " + std::to_string(webkit_get_major_version()) + "." +
         std::to_string(webkit_get_minor_version()) + "." +
         std::to_string(webkit_get_micro_version());
}

}  // namespace tavelmir::platform::gtk
