#include "platform/gtk/page_engine.h"

namespace tavelmir::platform::gtk {

std::string GtkPageEngine::current_url() const {
  const char* uri = web_view_ != nullptr ? webkit_web_view_get_uri(web_view_) : nullptr;
  return uri != nullptr ? uri : "";
}

bool GtkPageEngine::load(const std::string& url) {
  // Loading starts a new web process where the last one ended; the navigation hooks see
  // the load like any other.
  if (web_view_ == nullptr) return false;
  webkit_web_view_load_uri(web_view_, url.c_str());
  return true;
}

void GtkPageEngine::show_html(const std::string& html) {
  // About:blank as the base: the page has no origin of the service's.
  if (web_view_ != nullptr) webkit_web_view_load_html(web_view_, html.c_str(), nullptr);
}

void GtkPageEngine::reload(bool bypass_cache) {
  if (web_view_ == nullptr) return;
  trace_.note(bypass_cache ? "reload bypassing the cache" : "reload");
  if (bypass_cache) {
    webkit_web_view_reload_bypass_cache(web_view_);
  } else {
    webkit_web_view_reload(web_view_);
  }
}

void GtkPageEngine::restart_and_load(const std::string& url) {
  if (web_view_ == nullptr) return;
  trace_.note("reload of an unresponsive page: " + url);
  // Ended through the API: the crashed page's handler leaves such an end alone.
  webkit_web_view_terminate_web_process(web_view_);
  webkit_web_view_load_uri(web_view_, url.c_str());
}

}  // namespace tavelmir::platform::gtk
