#include "platform/page/offline_recovery.h"

#include <array>
#include <utility>

namespace tavelmir::platform {
namespace {

// The cause as the log names it: the same words whatever the user's language.
std::string_view cause_name(LoadFailure failure) {
  switch (failure) {
    case LoadFailure::NoNetwork:
      return "no network";
    case LoadFailure::NotAnswering:
      return "not answering";
    case LoadFailure::Certificate:
      return "certificate";
    case LoadFailure::Proxy:
      return "proxy";
  }
  return "not answering";
}

}  // namespace

bool is_web_page(std::string_view url) {
  return url.starts_with("https:") || url.starts_with("http:");
}

std::chrono::milliseconds retry_delay(int retries) {
  using std::chrono::seconds;
  constexpr std::array<seconds, 5> EARLY{seconds{1}, seconds{2}, seconds{4}, seconds{8},
                                         seconds{15}};
  if (retries < 0) retries = 0;
  if (retries < static_cast<int>(EARLY.size())) return EARLY[static_cast<std::size_t>(retries)];
  return seconds{30};
}

OfflineRecovery::OfflineRecovery(std::string service_name, OfflineActions actions,
                                 std::unique_ptr<RetryTimer> timer,
                                 std::unique_ptr<NetworkMonitor> monitor)
    : service_name_(std::move(service_name)),
      actions_(std::move(actions)),
      timer_(std::move(timer)),
      monitor_(std::move(monitor)) {
  if (monitor_) monitor_->watch([this] { network_changed(); });
}

OfflineRecovery::~OfflineRecovery() {
  // The monitor's and the timer's calls capture this object: end them first.
  monitor_.reset();
  if (timer_) timer_->stop();
}

void OfflineRecovery::load_started() {
  loading_ = true;
  timer_pending_ = false;
  if (failed_) {
    timer_->start(LOAD_DEADLINE, [this] { on_load_deadline(); });
  } else {
    timer_->stop();
  }
}

void OfflineRecovery::load_committed() {
  loading_ = false;
  if (failed_ && report_) report_({"service reached again", failed_->url});
  failed_.reset();
  timer_->stop();
  timer_pending_ = false;
}

void OfflineRecovery::load_failed(std::string_view url, LoadFailure failure) {
  loading_ = false;
  // A page asked for while offline (a deep link, a hand-off) is the one to come back to.
  if (failed_) {
    failed_->url = std::string(url);
    failed_->failure = failure;
  } else {
    failed_ = Failed{std::string(url), failure};
    if (report_) {
      report_({"service out of reach: " + std::string(cause_name(failure)), std::string(url)});
    }
  }
  actions_.show_page(offline_page_html(service_name_, failure, failed_->url));
  schedule();
}

void OfflineRecovery::load_finished() {
  loading_ = false;
  if (failed_ && !timer_pending_) schedule();
}

void OfflineRecovery::network_changed() {
  // A certificate does not get better with the network: it waits for the timer.
  if (!failed_ || loading_ || failed_->failure == LoadFailure::Certificate) return;
  retry();
}

void OfflineRecovery::resumed() { network_changed(); }

bool OfflineRecovery::retry_now() {
  if (!failed_) return false;
  if (!loading_) retry();
  return true;
}

std::string OfflineRecovery::remembered_url() const { return failed_ ? failed_->url : ""; }

void OfflineRecovery::schedule() {
  timer_pending_ = true;
  timer_->start(retry_delay(failed_->timer_retries), [this] { on_timer(); });
}

void OfflineRecovery::on_timer() {
  timer_pending_ = false;
  if (!failed_) return;
  ++failed_->timer_retries;
  if (!loading_) retry();
}

void OfflineRecovery::on_load_deadline() {
  if (!failed_ || !loading_) return;
  // The hung load counts as one of the timer's tries; the new load replaces it.
  ++failed_->timer_retries;
  retry();
}

void OfflineRecovery::retry() {
  timer_->stop();
  timer_pending_ = false;
  loading_ = true;
  const std::string url = failed_->url;  // the load may report back inside the call
  actions_.load(url);
}

}  // namespace tavelmir::platform
