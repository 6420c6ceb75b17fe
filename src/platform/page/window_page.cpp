#include "platform/page/window_page.h"

#include <utility>
#include <variant>

namespace tavelmir::platform {

WindowPage::WindowPage(PageEngine& engine, EngineTraits traits, PageCrashes crashes,
                       std::string start_url, OfflineSources offline)
    : engine_(engine),
      traits_(traits),
      crashes_(std::move(crashes)),
      start_url_(std::move(start_url)),
      offline_(std::move(offline.service_name),
               OfflineActions{[this](const std::string& html) { engine_.show_html(html); },
                              [this](const std::string& url) {
                                // A load that cannot start is one that ended at once.
                                if (!engine_.load(url)) offline_.load_finished();
                              }},
               std::move(offline.timer), std::move(offline.monitor)) {}

bool WindowPage::on_reload_key(bool bypass_cache, Clock::time_point now) {
  // Neither the own page nor a stuck one would act on the key.
  if (offline_.offline() || !responsive(now)) return true;
  if (traits_.reload_key_reaches_page_first) pending_reload_ = PendingReload{bypass_cache, now};
  return false;
}

void WindowPage::reload(bool bypass_cache, Clock::time_point now) {
  pending_reload_.reset();
  if (offline_.retry_now()) return;
  const ReloadStep step =
      plan_reload(bypass_cache, responsive(now), engine_.current_url(), start_url_);
  if (const auto* in_place = std::get_if<ReloadInPlace>(&step)) {
    engine_.reload(in_place->bypass_cache);
    return;
  }
  // The ended process is the user's choice: no crash, and a new process answers.
  forget_unresponsive();
  const std::string& url = std::get<RestartAndLoad>(step).url;
  report("page not answering: its process ended for the user's reload", url);
  engine_.restart_and_load(url);
}

bool WindowPage::on_reload_key_reached_page() {
  // Whatever the page does with the key now is its own work, which a restart would lose.
  return std::exchange(pending_reload_, std::nullopt).has_value();
}

void WindowPage::on_unresponsive(Clock::time_point now) {
  unresponsive_since_ = now;
  const auto pending = std::exchange(pending_reload_, std::nullopt);
  if (pending && now - pending->pressed < PENDING_RELOAD_LIFETIME) {
    reload(pending->bypass_cache, now);
  }
}

void WindowPage::on_responsive() { unresponsive_since_.reset(); }

bool WindowPage::responsive(Clock::time_point now) const {
  if (!unresponsive_since_) return true;
  return traits_.unresponsive == UnresponsiveSignal::Repeated &&
         now - *unresponsive_since_ >= UNRESPONSIVE_REPORT_LIFETIME;
}

void WindowPage::on_process_gone(ProcessGone which, Clock::time_point now,
                                 std::string_view reason) {
  forget_unresponsive();
  pending_reload_.reset();
  // The crashed page's URL, read before a renewed engine forgets it.
  const std::string crashed_url = engine_.current_url();
  const PageRecovery recovery = crashes_.on_crash(crashed_url, now);
  std::string what =
      which == ProcessGone::Engine ? "web engine's process ended" : "page's process ended";
  if (!reason.empty()) what += " (" + std::string(reason) + ")";
  if (which == ProcessGone::Engine && !engine_.renew()) {
    report(what + ": no new web view could be made", crashed_url);
    return;
  }
  if (const auto* again = std::get_if<ReloadPage>(&recovery)) {
    report(what + ": page loaded again", crashed_url);
    engine_.load(again->url);
  } else {
    report(what + " again: crash page shown", crashed_url);
    engine_.show_html(std::get<ShowCrashPage>(recovery).html);
  }
}

void WindowPage::report_to(IncidentReport report) {
  report_ = report;
  offline_.report_to(std::move(report));
}

void WindowPage::report(std::string what, std::string url) {
  if (report_) report_({std::move(what), std::move(url)});
}

void WindowPage::on_user_input(Clock::time_point now) { last_input_ = now; }

void WindowPage::on_page_committed() { prints_.page_loaded(); }

bool WindowPage::admit_download() { return downloads_.admit(last_input_); }

bool WindowPage::admit_print(Clock::time_point now) { return prints_.admit(now, last_input_); }

void WindowPage::on_print_dialog(bool open) {
  if (open) {
    prints_.dialog_opened();
  } else {
    prints_.dialog_closed();
  }
}

void WindowPage::forget_unresponsive() { unresponsive_since_.reset(); }

}  // namespace tavelmir::platform
