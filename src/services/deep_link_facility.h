// Recognises links of the configured schemes on the command line and in hand-offs,
// keeps the latest one and announces each as "deep-link://new-url".
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app.h"
#include "platform/facility.h"
#include "services/new_url_payload.h"
#include "services/process_arguments.h"
#include "url/url.h"

namespace tavelmir::services {

// The longest argument the link rule looks at. The longest link the router turns into a
// page is 92 bytes (a Google completion with its 64 hex digits), 220 with every digit
// percent-escaped; anything past this bound is no link of the shell's and is dropped
// before it is parsed.
inline constexpr std::size_t MAX_DEEP_LINK_LENGTH = 2048;

struct LinkDeliveryState {
  // The configured desktop schemes; none configured means no link is ever accepted.
  std::optional<std::vector<std::string>> schemes;
  mutable std::mutex mutex;
  // Absent until the first accepted link; afterwards exactly the latest one.
  std::optional<std::vector<url::Url>> links;
};

// The desktop schemes of the facility settings ({"desktop": record or [records]}, each
// record with "schemes"); none when the settings are absent or malformed.
std::optional<std::vector<std::string>> configured_desktop_schemes(
    const config::AppContext& context);

class DeepLinkFacility final : public platform::Facility {
 public:
  // The argument source is the process's own command line by default.
  explicit DeepLinkFacility(ArgumentSource arguments = nullptr);

  std::string_view name() const override { return "deep-link"; }
  Result<platform::SetupOutcome> setup(platform::App& app) override;
  std::span<const std::string_view> commands() const override { return COMMANDS; }

  // The link rule over an argument vector whose first element is a program path.
  void accept_link_arguments(std::span<const std::string> arguments);
  // A copy of the store.
  std::optional<std::vector<url::Url>> current_links() const;

 private:
  static constexpr std::array<std::string_view, 4> COMMANDS = {"get_current", "register",
                                                               "unregister", "is_registered"};
  ArgumentSource arguments_;
  std::unique_ptr<LinkDeliveryState> state_;
  platform::WeakApp app_;  // weak: the application owns this facility
};

}  // namespace tavelmir::services
