// Turns links of the shell's own URL scheme into pages of the service.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/app.h"
#include "url/url.h"

namespace tavelmir::navigation {

// tavelmir://auth/google?flow=F: F is 64 lower-case hex digits.
struct GoogleCompletion {
  std::string flow;
  friend bool operator==(const GoogleCompletion&, const GoogleCompletion&) = default;
};
// tavelmir://billing/complete
struct BillingReturn {
  friend bool operator==(const BillingReturn&, const BillingReturn&) = default;
};
// tavelmir://open/story?id=N: N a non-zero unsigned 64-bit number.
struct Story {
  std::uint64_t id = 0;
  friend bool operator==(const Story&, const Story&) = default;
};
using DeepLinkRoute = std::variant<GoogleCompletion, BillingReturn, Story>;

// The route of a parsed link, or none. Pure.
std::optional<DeepLinkRoute> route_deep_link(const url::Url& link);

// The value of the query's only pair when its decoded name is exactly `key`; none when
// the query has no pair, another first name, or more than one pair.
std::optional<std::string> single_query_value(const url::Url& url, std::string_view key);

// The service page of a route on the service at `service_origin` ("https://host[:port]").
// A target that does not parse can only come from a broken origin and stops the process.
url::Url service_url_for(const DeepLinkRoute& route, std::string_view service_origin);

// Sends the main window to the link's page and brings it forward; ignores links it does
// not recognise and does nothing when there is no main window. Any thread.
void open_deep_link(const platform::App& app, const url::Url& link);

}  // namespace tavelmir::navigation
