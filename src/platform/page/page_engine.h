// What a window's web engine does for the window's page, as the page's rules need it. Each
// back end translates these into its engine's calls; the window page (window_page.h)
// decides when to make them. Called on the loop thread. Each is best effort: an engine that
// refuses leaves the page as it is, and the next event or key tries again.
#pragma once

#include <string>

namespace tavelmir::platform {

class PageEngine {
 public:
  virtual ~PageEngine() = default;
  // The committed page's URL; empty when none has been committed.
  virtual std::string current_url() const = 0;
  // Loads `url` in the main frame, as a navigation the window's hooks see. False when the
  // load could not start.
  virtual bool load(const std::string& url) = 0;
  // Shows the shell's own page, with no origin of the service's.
  virtual void show_html(const std::string& html) = 0;
  virtual void reload(bool bypass_cache) = 0;
  // Ends the page's web process on purpose (it is no crash), then loads `url`.
  virtual void restart_and_load(const std::string& url) = 0;
  // The engine's own process (not only the page's) is gone: makes the web view anew.
  // False when that failed and the window is left as it is.
  virtual bool renew() = 0;
};

}  // namespace tavelmir::platform
