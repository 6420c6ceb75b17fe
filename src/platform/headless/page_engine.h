// The headless window's page, as an engine would carry it out: the window page's calls
// (platform/page/page_engine.h) go to the world's log as "LABEL page VERB ARGUMENT" and change
// the window's state (its URL, the shell's own page it shows), and the retry timer and the
// network monitor the window page is handed are the world's, so a test fires them.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/headless/headless_world.h"
#include "platform/page/offline_recovery.h"
#include "platform/page/page_engine.h"

namespace tavelmir::platform::headless {

class HeadlessPageEngine final : public PageEngine {
 public:
  HeadlessPageEngine(std::shared_ptr<HeadlessWorld> world, std::string label)
      : world_(std::move(world)), label_(std::move(label)) {}

  std::string current_url() const override;
  // Fails when "LABEL page load" is scripted to fail.
  bool load(const std::string& url) override;
  void show_html(const std::string& html) override;
  void reload(bool bypass_cache) override;
  void restart_and_load(const std::string& url) override;
  // Fails when "LABEL page renew" is scripted to fail; a new view has no page.
  bool renew() override;

 private:
  std::shared_ptr<HeadlessWorld> world_;
  std::string label_;
};

class HeadlessRetryTimer final : public RetryTimer {
 public:
  HeadlessRetryTimer(std::shared_ptr<HeadlessWorld> world, std::string label)
      : world_(std::move(world)), label_(std::move(label)) {}
  void start(std::chrono::milliseconds delay, std::function<void()> fire) override;
  void stop() override;

 private:
  std::shared_ptr<HeadlessWorld> world_;
  std::string label_;
};

class HeadlessNetworkMonitor final : public NetworkMonitor {
 public:
  HeadlessNetworkMonitor(std::shared_ptr<HeadlessWorld> world, std::string label)
      : world_(std::move(world)), label_(std::move(label)) {}
  void watch(std::function<void()> changed) override;

 private:
  std::shared_ptr<HeadlessWorld> world_;
  std::string label_;
};

}  // namespace tavelmir::platform::headless
