// What a window does when a service page cannot be reached: it shows the shell's own page
// (offline_page.h), remembers the URL that failed, and loads that URL again without a click:
// at once when the system reports a network change or a resume from suspend, and on a
// back-off timer otherwise. A certificate failure is never tried again sooner than the
// timer allows. At most one retry is pending, and a retry is only ever a load of the
// remembered URL, which the navigation policy let load before.
//
// The back end reports its engine's main-frame loads here and owns the system's sources
// (timer, network monitor, resume); they are injected, so all of this runs in unit tests.
// Everything is called on the loop thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/page/offline_page.h"
#include "platform/page/page_incident.h"

namespace tavelmir::platform {

// Whether a main-frame load is of a web page: only such a load is the service's, and only
// its failure shows the own page (never the own page's load, nor an asset page's).
bool is_web_page(std::string_view url);

// Delay before the automatic retry after `retries` retries of the timer's own:
// 1, 2, 4, 8, 15 s, then 30 s for good.
std::chrono::milliseconds retry_delay(int retries);

// How long a load started while the own page shows may go without a response before it
// counts as failed and the URL is loaded again: a server that takes the connection and
// never answers (a captive portal, a half-dead VPN) would otherwise hold the recovery for
// as long as the engine waits, which may be for good.
inline constexpr std::chrono::milliseconds LOAD_DEADLINE{20'000};

// A one-shot timer of the loop thread.
class RetryTimer {
 public:
  virtual ~RetryTimer() = default;
  // Calls `fire` once, `delay` from now, in place of any call still to come.
  virtual void start(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
  // Drops the call still to come, if any.
  virtual void stop() = 0;
};

// The system's report that the network changed (an interface came or went, a route, a
// VPN), on the loop thread.
class NetworkMonitor {
 public:
  virtual ~NetworkMonitor() = default;
  // Calls `changed` on every change from now on, until the monitor is destroyed.
  virtual void watch(std::function<void()> changed) = 0;
};

// What the recovery asks of the window.
struct OfflineActions {
  std::function<void(const std::string& html)> show_page;  // the shell's own page
  std::function<void(const std::string& url)> load;        // a main-frame load of the URL
};

class OfflineRecovery {
 public:
  // `service_name`: what the own page calls the service. The monitor may be null (a system
  // without one): the timer and resumes still recover.
  OfflineRecovery(std::string service_name, OfflineActions actions,
                  std::unique_ptr<RetryTimer> timer, std::unique_ptr<NetworkMonitor> monitor);
  ~OfflineRecovery();
  OfflineRecovery(const OfflineRecovery&) = delete;
  OfflineRecovery& operator=(const OfflineRecovery&) = delete;

  // The engine reports on main-frame loads of web pages (not the own page's):
  // one starts (a retry, a deep link, the Retry link); while the own page shows, the timer
  // then holds the load's deadline (LOAD_DEADLINE) instead of a retry;
  void load_started();
  // it got its response, whatever its status: the service answers again;
  void load_committed();
  // it failed before a response, for a page the navigation policy allows: shows the own
  // page, and `url` is what a recovery loads (a deep link's page, say, in place of the
  // page that failed first);
  void load_failed(std::string_view url, LoadFailure failure);
  // it ended, after one of the above or without (cancelled, refused by the policy).
  void load_finished();

  // The system says the network changed, or it resumed from suspend.
  void network_changed();
  void resumed();
  // The user asks for a retry (Retry, the reload key): true when the own page shows and
  // the remembered URL is loading again; false otherwise, with nothing done.
  bool retry_now();

  // Tells `report` when the service goes out of reach and when it answers again.
  void report_to(IncidentReport report) { report_ = std::move(report); }

  // The URL a recovery loads; empty while the service is reached.
  std::string remembered_url() const;
  bool offline() const { return failed_.has_value(); }

 private:
  struct Failed {
    std::string url;
    LoadFailure failure;
    int timer_retries = 0;
  };

  void schedule();
  void on_timer();
  void on_load_deadline();
  void retry();

  std::string service_name_;
  OfflineActions actions_;
  std::unique_ptr<RetryTimer> timer_;
  std::unique_ptr<NetworkMonitor> monitor_;
  IncidentReport report_;
  std::optional<Failed> failed_;  // set while the own page stands for a page that failed
  bool loading_ = false;          // a main-frame load is under way: its outcome decides
  bool timer_pending_ = false;
};

}  // namespace tavelmir::platform
