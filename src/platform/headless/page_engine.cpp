#include "platform/headless/page_engine.h"

#include <utility>

namespace tavelmir::platform::headless {
namespace {

// What the engines show the shell's own page as: a document with no origin.
constexpr const char* OWN_PAGE_URL = "about:blank";

}  // namespace

std::string HeadlessPageEngine::current_url() const {
  const auto state = world_->window(label_);
  return state && !state->destroyed ? state->url : std::string();
}

bool HeadlessPageEngine::load(const std::string& url) {
  if (!world_->record(label_ + " page load", url)) return false;
  return world_->update(label_, [&url](WindowState& state) {
    state.url = url;
    state.own_page.clear();
  });
}

void HeadlessPageEngine::show_html(const std::string& html) {
  if (!world_->record(label_ + " page show_html")) return;
  world_->update(label_, [&html](WindowState& state) {
    state.url = OWN_PAGE_URL;
    state.own_page = html;
  });
}

void HeadlessPageEngine::reload(bool bypass_cache) {
  // A scripted failure is an engine that refuses: the page stays as it is.
  ignore_result(world_->record(label_ + " page reload", bypass_cache ? "bypassing the cache" : ""));
}

void HeadlessPageEngine::restart_and_load(const std::string& url) {
  if (!world_->record(label_ + " page restart_and_load", url)) return;
  world_->update(label_, [&url](WindowState& state) {
    state.url = url;
    state.own_page.clear();
  });
}

bool HeadlessPageEngine::renew() {
  if (!world_->record(label_ + " page renew")) return false;
  return world_->update(label_, [](WindowState& state) {
    state.url.clear();
    state.own_page.clear();
  });
}

void HeadlessRetryTimer::start(std::chrono::milliseconds delay, std::function<void()> fire) {
  world_->retry_timer_started(label_, delay, std::move(fire));
}

void HeadlessRetryTimer::stop() { world_->retry_timer_stopped(label_); }

void HeadlessNetworkMonitor::watch(std::function<void()> changed) {
  world_->network_watched(label_, std::move(changed));
}

}  // namespace tavelmir::platform::headless
