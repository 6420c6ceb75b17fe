// Hands URLs to the system's default handler (browser, mail program, telephony app).
#pragma once

#include <array>
#include <functional>
#include <span>
#include <string_view>

#include "platform/facility.h"
#include "util/result.h"

namespace tavelmir::services {

// Opens a text with the system's default handler: an existing directory in the file
// manager, anything else by the handler of its scheme or type.
Status open_with_system_handler(std::string_view text);

class OpenerFacility final : public platform::Facility {
 public:
  using Launcher = std::function<Status(std::string_view)>;

  // The launcher is the system's by default; tests give a recording one.
  explicit OpenerFacility(Launcher launcher = open_with_system_handler)
      : launcher_(std::move(launcher)) {}

  std::string_view name() const override { return "opener"; }
  Result<platform::SetupOutcome> setup(platform::App&) override {
    return platform::SetupOutcome::Continue;
  }
  std::span<const std::string_view> commands() const override { return COMMANDS; }

  // Returns the system's error; callers that only hand links out ignore it.
  Status open_with_default_handler(std::string_view text) const { return launcher_(text); }

 private:
  static constexpr std::array<std::string_view, 3> COMMANDS = {"open_url", "open_path",
                                                               "reveal_item_in_dir"};
  Launcher launcher_;
};

}  // namespace tavelmir::services
