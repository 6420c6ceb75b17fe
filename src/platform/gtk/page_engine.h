// A window's page engine (platform/page/page_engine.h) on a WebKitWebView. WebKit keeps the
// view across its web processes, so there is never a view to renew.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "platform/gtk/ui_trace.h"
#include "platform/page/page_engine.h"

namespace tavelmir::platform::gtk {

class GtkPageEngine final : public PageEngine {
 public:
  // `web_view` is not owned; detach() before it goes.
  GtkPageEngine(WebKitWebView* web_view, UiTrace trace) : trace_(trace), web_view_(web_view) {}
  // The view is gone: from now on nothing loads.
  void detach() { web_view_ = nullptr; }

  std::string current_url() const override;
  bool load(const std::string& url) override;
  void show_html(const std::string& html) override;
  void reload(bool bypass_cache) override;
  void restart_and_load(const std::string& url) override;
  bool renew() override { return true; }

 private:
  UiTrace trace_;
  WebKitWebView* web_view_ = nullptr;
};

}  // namespace tavelmir::platform::gtk
