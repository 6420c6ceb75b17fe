// What happened to a window's page that the shell's log keeps: a process that ended and
// what the window did about it, a stuck page restarted, the service out of reach and back.
// The words are the shell's own; the URL is the page's, which the log cuts down to what it
// may name (no user info, query or fragment). Never a page's text.
#pragma once

#include <functional>
#include <string>

namespace tavelmir::platform {

struct PageIncident {
  std::string what;
  std::string url;  // may be empty
  friend bool operator==(const PageIncident&, const PageIncident&) = default;
};

using IncidentReport = std::function<void(PageIncident)>;

}  // namespace tavelmir::platform
