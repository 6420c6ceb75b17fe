// A GtkWindow whose client area is a WebKitWebView filling it, with the find bar over it.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "config/app_context.h"
#include "config/window_declaration.h"
#include "platform/backend.h"
#include "platform/gtk/crashed_page.h"
#include "platform/gtk/desktop_notifications.h"
#include "platform/gtk/downloads.h"
#include "platform/gtk/find_bar.h"
#include "platform/gtk/navigation_hooks.h"
#include "platform/gtk/offline_page.h"
#include "platform/gtk/page_engine.h"
#include "platform/gtk/page_notifications.h"
#include "platform/gtk/page_start_watch.h"
#include "platform/gtk/permission_requests.h"
#include "platform/gtk/printing.h"
#include "platform/gtk/shell_keys.h"
#include "platform/gtk/user_input_watch.h"
#include "platform/gtk/window_attention.h"
#include "platform/question_line.h"

namespace tavelmir::platform::gtk {

// Sizes and positions cross this interface in physical pixels: logical GTK values times the
// window's scale factor. The inner size is the client area (the web view); the outer
// position is the top-left corner of the window manager's frame.
//
// On Wayland a client can neither learn nor choose where its window is: the compositor
// places it. There the window takes a position asked for without moving, answers position
// queries with the last one asked for (0, 0 before any), and reports no moves, so that a
// saved place goes through a run unchanged.
class GtkNativeWindow final : public NativeWindow {
 public:
  // Builds the window hidden and starts loading the declared start URL.
  static std::unique_ptr<GtkNativeWindow> create(const config::WindowDeclaration& declaration,
                                                 const config::AppContext& app,
                                                 WebKitWebContext* web_context,
                                                 NativeWindowCallbacks callbacks);
  ~GtkNativeWindow() override;
  GtkNativeWindow(const GtkNativeWindow&) = delete;
  GtkNativeWindow& operator=(const GtkNativeWindow&) = delete;

  Status show() override;
  Status unminimize() override;
  Status set_focus() override;
  Status activate(const std::string& activation_token) override;
  Status navigate(const url::Url& url) override;
  // The page's print dialog, as Ctrl+P opens it (printing.h); returns when it closes.
  Status print_page();
  Status set_position(PhysicalPosition outer_position) override;
  Status set_size(PhysicalSize inner_size) override;
  Status maximize() override;
  Status close() override;
  Status ask(const Question& question, std::function<void(QuestionAnswer)> answered) override;
  Result<bool> is_minimized() const override;
  Result<bool> is_maximized() const override;
  Result<bool> is_visible() const override;
  Result<PhysicalSize> inner_size() const override;
  Result<PhysicalPosition> outer_position() const override;

  // The engine the window's page drives (platform/page/page_engine.h), for the back ends'
  // contract tests.
  PageEngine& page_engine() { return *page_engine_; }

 private:
  explicit GtkNativeWindow(NativeWindowCallbacks callbacks);
  void connect_signals();
  void disconnect_signals();
  Status require_window() const;
  int scale() const;
  PhysicalSize current_inner_size() const;
  PhysicalPosition current_outer_position() const;
  void report_geometry();
  // Raises close-requested, then destroys the window; never vetoed.
  void close_as_user();
  void make_page(const config::WindowDeclaration& declaration, const config::AppContext& app,
                 UiTrace trace);
  Status show_question(const Question& question, std::function<void(QuestionAnswer)> answered);
  // Shows the oldest waiting question once no dialog is open.
  void show_next_question();
  // The window is going: the waiting questions are answered Dismissed, from the loop.
  void dismiss_waiting_questions();

  static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer self);
  static void on_destroy(GtkWidget* widget, gpointer self);
  static gboolean on_configure(GtkWidget* widget, GdkEvent* event, gpointer self);
  static gboolean on_window_state(GtkWidget* widget, GdkEventWindowState* event, gpointer self);
  static void on_scale_factor(gpointer self);

  NativeWindowCallbacks callbacks_;
  std::unique_ptr<NavigationHooks> hooks_;
  PageStartWatch start_watch_;  // before the crashed page, which asks it
  // What the window does with its page, through its engine; before those that report to it.
  std::unique_ptr<GtkPageEngine> page_engine_;
  std::unique_ptr<WindowPage> page_;
  std::unique_ptr<OfflinePage> offline_page_;  // connected after the hooks (offline_page.h)
  std::unique_ptr<CrashedPage> crashed_page_;
  std::unique_ptr<FindBar> find_bar_;  // before the keys, which use it and the page
  std::unique_ptr<ShellKeys> shell_keys_;
  std::unique_ptr<DesktopNotifications> notifications_;
  std::unique_ptr<WindowAttention> attention_;
  std::unique_ptr<PageNotifications> page_notifications_;  // uses notifications_, attention_
  std::unique_ptr<PermissionRequests> permission_requests_;
  std::unique_ptr<Printing> printing_;
  UserInputWatch input_watch_;  // tells the page of the user's acts in the web view
  UiTrace trace_{false};
  std::unique_ptr<Downloads> downloads_;  // until the window is destroyed
  GtkWindow* window_ = nullptr;           // null once GTK has destroyed the window
  WebKitWebView* web_view_ = nullptr;
  bool minimized_ = false;
  QuestionLine questions_;
  // False once this object is gone; a dialog's answer may come after that.
  std::shared_ptr<bool> present_ = std::make_shared<bool>(true);
  bool compositor_places_ = false;  // Wayland: see above
  std::optional<PhysicalPosition> asked_position_;
  std::optional<PhysicalPosition> reported_position_;
  std::optional<PhysicalSize> reported_size_;
};

}  // namespace tavelmir::platform::gtk
