#include "platform/gtk/crashed_page.h"

#include <chrono>
#include <string>

#include "platform/gtk/web_view.h"

namespace tavelmir::platform::gtk {

void CrashedPage::connect(WebKitWebView* web_view) {
  // Drops any earlier connection, so one object never listens to two views or twice to one.
  disconnect();
  web_view_ = web_view;
  g_signal_connect(web_view, "web-process-terminated", G_CALLBACK(on_terminated), this);
}

void CrashedPage::disconnect() {
  if (web_view_ == nullptr) return;
  g_signal_handlers_disconnect_by_data(web_view_, this);
  web_view_ = nullptr;
}

void CrashedPage::on_terminated(WebKitWebView* web_view, WebKitWebProcessTerminationReason reason,
                                gpointer data) {
  // Only webkit_web_view_terminate_web_process ends it on purpose: the shell calls it for a
  // reload of a stuck page (platform/page/window_page.h), the user's choice and no crash.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  auto* self = static_cast<CrashedPage*>(data);
  if (!self->start_.painted() && !self->path_switched_) {
    self->path_switched_ = true;
    WebKitSettings* settings = webkit_web_view_get_settings(web_view);
    const RenderingPath next = other_path(rendering_path_of(settings));
    g_printerr(
        "tavelmir: the web process ended before the first paint; rendering on the %s "
        "path from now on\n",
        std::string(to_string(next)).c_str());
    set_rendering_path(settings, next);
  }
  self->page_.on_process_gone(
      WindowPage::ProcessGone::Page, std::chrono::steady_clock::now(),
      reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "exceeded its memory limit" : "crashed");
}

}  // namespace tavelmir::platform::gtk
