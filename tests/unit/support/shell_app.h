// The shipped context on a headless back end with the shell's facilities, a recording
// opener in place of the system's, and the main window built by the start-up hook.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "config/build_app_context.h"
#include "platform/app.h"
#include "services/deep_link_facility.h"
#include "services/opener_facility.h"
#include "support/headless_app.h"

namespace tavelmir::testing {

// Every text handed to the opener, in order.
class OpenedLinks {
 public:
  Status record(std::string_view text) {
    std::lock_guard lock(mutex_);
    texts_.emplace_back(text);
    return {};
  }
  std::vector<std::string> texts() const {
    std::lock_guard lock(mutex_);
    return texts_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    texts_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> texts_;
};

struct ShellApp {
  HeadlessSetup setup;
  std::shared_ptr<platform::headless::HeadlessWorld> world = setup.world;
  std::shared_ptr<OpenedLinks> opened = std::make_shared<OpenedLinks>();
  std::shared_ptr<services::DeepLinkFacility> deep_links;
  std::optional<platform::App> app;

  // Builds with the deep-link facility reading `arguments` as the process's own.
  explicit ShellApp(std::vector<std::string> arguments = {"tavelmir-desktop"}) {
    deep_links = std::make_shared<services::DeepLinkFacility>([arguments] { return arguments; });
    platform::AppBuilder builder(std::move(setup.backend));
    builder.facility(deep_links);
    builder.facility(std::make_shared<services::OpenerFacility>(
        [opened = opened](std::string_view text) { return opened->record(text); }));
    auto built = app_of(std::move(builder).build(config::build_app_context().value()));
    if (built) app = *built;
  }
};

inline url::Url parsed(const std::string& text) {
  auto result = url::parse(text);
  return result ? *result : url::Url{};
}

}  // namespace tavelmir::testing
