// What one window does with its page when the user reloads it, when its page stops
// answering and when its web process ends: decided here once, for every engine. The back
// end reports what the engine saw and carries out what this asks of the engine
// (page_engine.h); it decides nothing itself.
//
// - A reload on the shell's own page for an unreachable service is a retry at once.
// - A reload of a page that answers is the engine's reload; of a page that has stopped
//   answering (an endless script), its process is ended and the page loaded anew. Either
//   way it is the user's choice, not a crash.
// - A reload key goes to the page first where the engine lets it (a page may take F5 or
//   Ctrl+R for itself). Should the page turn unresponsive soon after, while the key has not
//   reached it, the key would be lost: the page is reloaded as if the key had come back.
// - A web process that ends unexpectedly reloads the page, and after repeated crashes shows
//   the shell's own page (page_crashes.h).
// - A service page that cannot be reached gives way to the shell's own page, which loads it
//   again by itself (offline_recovery.h): the back end reports the main-frame loads of web
//   pages to offline(), and hands over the system's timer and network monitor.
// - The user's own acts in the window (a key, button or touch press as the toolkit delivers
//   it, never an event a page or another program makes) let a download go ahead by itself
//   (download_limiter.h) and a page's call for the print dialog open it (page_prints.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/page/download_limiter.h"
#include "platform/page/offline_recovery.h"
#include "platform/page/page_crashes.h"
#include "platform/page/page_engine.h"
#include "platform/page/page_incident.h"
#include "platform/page/page_prints.h"
#include "platform/page/page_reload.h"

namespace tavelmir::platform {

// How long a reload key handed to the page may wait for a page that then turns
// unresponsive (WebKit says so about three seconds after the page stops answering).
inline constexpr std::chrono::seconds PENDING_RELOAD_LIFETIME{10};

// How an engine tells of a page that stops answering.
enum class UnresponsiveSignal : std::uint8_t {
  // Once when it stops and once when it answers again (WebKitGTK).
  OnChange,
  // Every few seconds while it stays stuck, and nothing when it answers again (WebView2):
  // a report holds for UNRESPONSIVE_REPORT_LIFETIME (page_reload.h).
  Repeated,
};

struct EngineTraits {
  UnresponsiveSignal unresponsive = UnresponsiveSignal::OnChange;
  // The page sees a reload key before the shell does, and the engine says when the
  // page's process took it (on_reload_key_reached_page).
  bool reload_key_reaches_page_first = false;
};

// What the own page for an unreachable service needs of the system (offline_recovery.h).
struct OfflineSources {
  std::string service_name;  // what the own page calls the service
  std::unique_ptr<RetryTimer> timer;
  std::unique_ptr<NetworkMonitor> monitor;  // may be null
};

class WindowPage {
 public:
  using Clock = std::chrono::steady_clock;

  // `engine` must outlive this; `start_url`: loaded when a stuck page has no URL.
  WindowPage(PageEngine& engine, EngineTraits traits, PageCrashes crashes, std::string start_url,
             OfflineSources offline);
  WindowPage(const WindowPage&) = delete;
  WindowPage& operator=(const WindowPage&) = delete;

  // Tells `report` what the shell's log keeps of this page's life (page_incident.h).
  void report_to(IncidentReport report);

  // Where the back end reports main-frame loads of web pages and resumes from suspend.
  OfflineRecovery& offline() { return offline_; }

  // A reload key, before the page or the engine acts on it. True: the shell takes the key,
  // and the back end calls reload() (from its loop where the engine must not change inside
  // its own event). False: the key goes on to the page and the engine.
  bool on_reload_key(bool bypass_cache, Clock::time_point now);
  // The user's reload: a key the shell took, or one the page left alone.
  void reload(bool bypass_cache, Clock::time_point now);
  // The page's process took a reload key handed to it; true when one was waiting.
  bool on_reload_key_reached_page();

  void on_unresponsive(Clock::time_point now);
  void on_responsive();
  bool responsive(Clock::time_point now) const;

  enum class ProcessGone : std::uint8_t { Page, Engine };
  // A process ended unexpectedly; the engine's own ends the page's too. `reason`: the
  // engine's words for why ("crashed", "out of memory"), for the log.
  void on_process_gone(ProcessGone which, Clock::time_point now, std::string_view reason = {});

  // The user pressed a key, a button or the screen in the web view.
  void on_user_input(Clock::time_point now);
  // A new document committed in the main frame.
  void on_page_committed();
  // A download a page started: true when it goes ahead without asking the user. One the
  // shell starts itself, as the user asked, is not the page's and is not asked about.
  bool admit_download();
  // The page's own call for the print dialog: true when the dialog opens.
  bool admit_print(Clock::time_point now);
  // The print dialog's life, whoever opened it: none opens over another.
  void on_print_dialog(bool open);
  bool print_dialog_open() const { return prints_.dialog_open(); }

 private:
  struct PendingReload {
    bool bypass_cache = false;
    Clock::time_point pressed;
  };
  void forget_unresponsive();

  void report(std::string what, std::string url);

  PageEngine& engine_;
  EngineTraits traits_;
  IncidentReport report_;
  PageCrashes crashes_;
  std::string start_url_;
  OfflineRecovery offline_;
  std::optional<Clock::time_point> unresponsive_since_;
  std::optional<PendingReload> pending_reload_;
  std::optional<Clock::time_point> last_input_;
  DownloadLimiter downloads_;
  PagePrints prints_;
};

}  // namespace tavelmir::platform
