#include "platform/gtk/native_window.h"

#include <string>
#include <utility>

#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include "platform/gtk/frame_corner.h"
#include "platform/gtk/navigation_hooks.h"
#include "platform/gtk/network_monitor.h"
#include "platform/gtk/permission_dialog.h"
#include "platform/gtk/pixel_scale.h"
#include "platform/gtk/retry_timer.h"
#include "platform/gtk/spelling.h"
#include "platform/gtk/web_view.h"
#include "platform/gtk/window_setup.h"
#include "platform/startup_trace.h"
#include "util/handles_linux.h"

namespace tavelmir::platform::gtk {
namespace {

bool is_wayland(GdkDisplay* display) {
#ifdef GDK_WINDOWING_WAYLAND
  return GDK_IS_WAYLAND_DISPLAY(display);
#else
  (void)display;
  return false;
#endif
}

}  // namespace

std::unique_ptr<GtkNativeWindow> GtkNativeWindow::create(
    const config::WindowDeclaration& declaration, const config::AppContext& app,
    WebKitWebContext* web_context, NativeWindowCallbacks callbacks) {
  std::unique_ptr<GtkNativeWindow> self(new GtkNativeWindow(std::move(callbacks)));
  self->window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  self->compositor_places_ = is_wayland(gtk_widget_get_display(GTK_WIDGET(self->window_)));
  apply_window_declaration(self->window_, declaration);
  set_window_icon(self->window_, app.default_window_icon);
  // Before the web view exists, so that its web processes load the extension.
  self->hooks_ = NavigationHooks::prepare(web_context, &self->callbacks_);
  const UiTrace trace = UiTrace::from_environment();
  self->trace_ = trace;
  // Before the web view too: its first web process is told the notification answers.
  self->permission_requests_ =
      std::make_unique<PermissionRequests>(web_context, &self->callbacks_, trace);
  self->web_view_ = make_web_view(web_context, declaration, app);
  self->make_page(declaration, app, trace);
  self->offline_page_ = std::make_unique<OfflinePage>(self->page_->offline());
  self->crashed_page_ = std::make_unique<CrashedPage>(*self->page_, self->start_watch_);
  trace_spelling_guesses(self->web_view_, trace);
  self->printing_ = std::make_unique<Printing>(*self->page_, trace);
  self->find_bar_ = std::make_unique<FindBar>(self->web_view_, trace);
  self->shell_keys_ = std::make_unique<ShellKeys>(*self->find_bar_, *self->page_, trace);
  gtk_container_add(GTK_CONTAINER(self->window_), self->find_bar_->widget());
  // The desktop entry and its icon are named after the app's identifier.
  self->notifications_ = std::make_unique<DesktopNotifications>(
      NotificationSender{app.config.display_name, app.config.identifier, app.config.identifier});
  GtkNativeWindow* raw = self.get();
  self->attention_ = std::make_unique<WindowAttention>(app.config.identifier, trace);
  self->page_notifications_ = std::make_unique<PageNotifications>(
      *self->notifications_, [raw] { ignore_result(raw->set_focus()); },
      [raw] { raw->attention_->on_notification_shown(); });
  self->connect_signals();
  self->downloads_ = std::make_unique<Downloads>(web_context, self->web_view_, *self->page_,
                                                 *self->notifications_);
  if (!declaration.start_url.href().empty()) {
    webkit_web_view_load_uri(self->web_view_, std::string(declaration.start_url.href()).c_str());
  }
  // The window was made just above, so showing it cannot find it gone.
  if (declaration.visible) ignore_result(self->show());
  return self;
}

GtkNativeWindow::GtkNativeWindow(NativeWindowCallbacks callbacks)
    : callbacks_(std::move(callbacks)) {}

void GtkNativeWindow::make_page(const config::WindowDeclaration& declaration,
                                const config::AppContext& app, UiTrace trace) {
  page_engine_ = std::make_unique<GtkPageEngine>(web_view_, trace);
  // WebKit tells each change of the web process's state, and hands keys to the page first.
  page_ = std::make_unique<WindowPage>(
      *page_engine_, EngineTraits{UnresponsiveSignal::OnChange, true},
      PageCrashes::of_window(app, declaration), std::string(declaration.start_url.href()),
      OfflineSources{app.config.display_name, std::make_unique<GlibRetryTimer>(),
                     std::make_unique<GioNetworkMonitor>()});
  // Nothing after the window's destroyed event, which is its last.
  page_->report_to([this](PageIncident incident) {
    if (window_ != nullptr) callbacks_.event(incident);
  });
}

GtkNativeWindow::~GtkNativeWindow() {
  *present_ = false;
  if (window_ == nullptr) return;
  // Dismissed from the loop, as the open dialog's question is when it goes with the window.
  dismiss_waiting_questions();
  disconnect_signals();
  gtk_widget_destroy(GTK_WIDGET(std::exchange(window_, nullptr)));
  web_view_ = nullptr;
}

void GtkNativeWindow::connect_signals() {
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  // Before GTK's own handler, which ends the emission. GDK has already taken the new
  // geometry in when the event is emitted, so the window's size and position are current.
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);
  // A new scale factor (another monitor) changes the physical geometry without a configure.
  g_signal_connect_swapped(window_, "notify::scale-factor", G_CALLBACK(on_scale_factor), this);
  hooks_->connect(web_view_);
  start_watch_.connect(web_view_);
  crashed_page_->connect(web_view_);
  offline_page_->connect(web_view_);
  shell_keys_->connect(window_, web_view_);
  permission_requests_->connect(web_view_);
  page_notifications_->connect(web_view_);
  attention_->connect(window_, web_view_);
  printing_->connect(web_view_);
  // The acts that let a download or a page's print call through.
  input_watch_.connect(
      GTK_WIDGET(web_view_),
      [page = page_.get()](UserInputWatch::Clock::time_point now) { page->on_user_input(now); });
}

void GtkNativeWindow::disconnect_signals() {
  downloads_.reset();
  input_watch_.disconnect();
  printing_->disconnect();
  hooks_->disconnect();
  crashed_page_->disconnect();
  offline_page_->disconnect();
  page_engine_->detach();
  shell_keys_->disconnect();
  find_bar_->disconnect();
  start_watch_.disconnect();
  permission_requests_->disconnect();
  page_notifications_->disconnect();
  attention_->disconnect();
  g_signal_handlers_disconnect_by_data(window_, this);
}

Status GtkNativeWindow::require_window() const {
  if (window_ == nullptr) return fail("the window has been destroyed");
  return {};
}

int GtkNativeWindow::scale() const { return gtk_widget_get_scale_factor(GTK_WIDGET(window_)); }

PhysicalSize GtkNativeWindow::current_inner_size() const {
  int width = 0;
  int height = 0;
  gtk_window_get_size(window_, &width, &height);
  return {to_physical_length(width, scale()), to_physical_length(height, scale())};
}

PhysicalPosition GtkNativeWindow::current_outer_position() const {
  if (compositor_places_) return asked_position_.value_or(PhysicalPosition{0, 0});
  // A shown window's frame as the X server has it now; before that, the place asked for.
  if (gtk_widget_get_mapped(GTK_WIDGET(window_))) {
    if (auto corner = frame_corner(window_)) return *corner;
  }
  int x = 0;
  int y = 0;
  gtk_window_get_position(window_, &x, &y);  // the frame's corner under the default gravity
  return {to_physical(x, scale()), to_physical(y, scale())};
}

Status GtkNativeWindow::show() {
  if (auto alive = require_window(); !alive) return alive;
  gtk_widget_show_all(GTK_WIDGET(window_));
  gtk_window_present(window_);
  return {};
}

Status GtkNativeWindow::unminimize() {
  if (auto alive = require_window(); !alive) return alive;
  gtk_window_deiconify(window_);
  return {};
}

Status GtkNativeWindow::set_focus() {
  if (auto alive = require_window(); !alive) return alive;
  gtk_window_present(window_);
  gtk_widget_grab_focus(GTK_WIDGET(web_view_));  // keys go to the page
  return {};
}

Status GtkNativeWindow::activate(const std::string& activation_token) {
  if (auto alive = require_window(); !alive) return alive;
  // GTK hands the token to the compositor (xdg-activation on Wayland, the startup id on
  // X11) with the next present.
  gtk_window_set_startup_id(window_, activation_token.c_str());
  StartupTrace::from_environment().mark("window activated with token " + activation_token);
  return set_focus();
}

Status GtkNativeWindow::navigate(const url::Url& url) {
  if (auto alive = require_window(); !alive) return alive;
  webkit_web_view_load_uri(web_view_, std::string(url.href()).c_str());
  return {};
}

Status GtkNativeWindow::print_page() {
  if (auto alive = require_window(); !alive) return alive;
  printing_->print_page();
  return {};
}

Status GtkNativeWindow::set_position(PhysicalPosition outer_position) {
  if (auto alive = require_window(); !alive) return alive;
  if (compositor_places_) {
    asked_position_ = outer_position;
    return {};
  }
  gtk_window_move(window_, to_logical(outer_position.x, scale()),
                  to_logical(outer_position.y, scale()));
  return {};
}

Status GtkNativeWindow::set_size(PhysicalSize inner_size) {
  if (auto alive = require_window(); !alive) return alive;
  gtk_window_resize(window_, to_logical_length(inner_size.width, scale()),
                    to_logical_length(inner_size.height, scale()));
  return {};
}

Status GtkNativeWindow::maximize() {
  if (auto alive = require_window(); !alive) return alive;
  gtk_window_maximize(window_);
  return {};
}

Status GtkNativeWindow::ask(const Question& question,
                            std::function<void(QuestionAnswer)> answered) {
  if (auto alive = require_window(); !alive) return alive;
  if (!answered) return fail("a question needs someone to hear its answer");
  // One dialog at a time: the next follows when the open one is answered.
  questions_.add(question, std::move(answered));
  show_next_question();
  return {};
}

Status GtkNativeWindow::show_question(const Question& question,
                                      std::function<void(QuestionAnswer)> answered) {
  trace_.note("question \"" + question.text + "\"");
  auto after = [this, present = present_, answered = std::move(answered)](QuestionAnswer answer) {
    answered(answer);
    // The answer's receiver may have let go of this window.
    if (!*present) return;
    questions_.closed();
    show_next_question();
  };
  return ask_in_dialog(window_, question, std::move(after));
}

void GtkNativeWindow::show_next_question() {
  while (auto next = questions_.open_next()) {
    auto answered = next->answered;
    if (show_question(next->question, std::move(next->answered))) return;
    // A dialog that cannot show is as if closed without an answer.
    questions_.closed();
    dismiss_later(std::move(answered));
  }
}

void GtkNativeWindow::dismiss_waiting_questions() {
  for (auto& waiting : questions_.take_waiting()) dismiss_later(std::move(waiting.answered));
}

Status GtkNativeWindow::close() {
  if (auto alive = require_window(); !alive) return alive;
  close_as_user();
  return {};
}

Result<bool> GtkNativeWindow::is_minimized() const {
  if (auto alive = require_window(); !alive) return std::unexpected(alive.error());
  return minimized_;
}

Result<bool> GtkNativeWindow::is_maximized() const {
  if (auto alive = require_window(); !alive) return std::unexpected(alive.error());
  return gtk_window_is_maximized(window_) != FALSE;
}

Result<bool> GtkNativeWindow::is_visible() const {
  if (auto alive = require_window(); !alive) return std::unexpected(alive.error());
  return gtk_widget_get_visible(GTK_WIDGET(window_)) != FALSE;
}

Result<PhysicalSize> GtkNativeWindow::inner_size() const {
  if (auto alive = require_window(); !alive) return std::unexpected(alive.error());
  return current_inner_size();
}

Result<PhysicalPosition> GtkNativeWindow::outer_position() const {
  if (auto alive = require_window(); !alive) return std::unexpected(alive.error());
  return current_outer_position();
}

void GtkNativeWindow::close_as_user() {
  // The callback may drop this object; keep what is needed afterwards on the stack.
  const auto widget = util::GObjectRef<GtkWidget>::retain(GTK_WIDGET(window_));
  auto event = callbacks_.event;
  event(WindowCloseRequested{});
  gtk_widget_destroy(widget.get());  // a no-op if the callback's owner destroyed it already
}

void GtkNativeWindow::report_geometry() {
  const PhysicalPosition position = current_outer_position();
  const PhysicalSize size = current_inner_size();
  const bool moved = !compositor_places_ && reported_position_ != position;
  const bool resized = reported_size_ != size;
  reported_position_ = position;
  reported_size_ = size;
  if (moved) callbacks_.event(WindowMoved{position});
  if (resized) callbacks_.event(WindowResized{size});
}

gboolean GtkNativeWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<GtkNativeWindow*>(self)->close_as_user();
  return TRUE;  // destroyed already; GTK must not destroy it a second time
}

void GtkNativeWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* window = static_cast<GtkNativeWindow*>(self);
  window->dismiss_waiting_questions();
  window->disconnect_signals();
  window->window_ = nullptr;
  window->web_view_ = nullptr;
  // The last call for this window: its owner may drop the object inside it.
  auto event = window->callbacks_.event;
  event(WindowDestroyed{});
}

gboolean GtkNativeWindow::on_configure(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<GtkNativeWindow*>(self)->report_geometry();
  return FALSE;
}

void GtkNativeWindow::on_scale_factor(gpointer self) {
  static_cast<GtkNativeWindow*>(self)->report_geometry();
}

gboolean GtkNativeWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  if ((event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) != 0) {
    static_cast<GtkNativeWindow*>(self)->minimized_ =
        (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  }
  return FALSE;
}

}  // namespace tavelmir::platform::gtk
