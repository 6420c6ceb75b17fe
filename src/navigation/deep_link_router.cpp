#include "navigation/deep_link_router.h"

#include <charconv>
#include <string>
#include <system_error>

#include "navigation/main_window.h"
#include "platform/fatal.h"
#include "url/form_urlencoded.h"

namespace tavelmir::navigation {
namespace {

constexpr std::size_t FLOW_LENGTH = 64;

bool is_lower_hex(std::string_view text) {
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::optional<std::uint64_t> parse_story_id(std::string_view text) {
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;  // no sign, space or other character
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value == 0) return std::nullopt;
  return value;
}

url::Url parse_fixed(const std::string& text, std::string_view what) {
  auto parsed = url::parse(text);
  if (!parsed) fatal(std::string(what) + ": " + std::string(url::to_string(parsed.error())));
  return std::move(parsed).value();
}

}  // namespace

std::optional<std::string> single_query_value(const url::Url& url, std::string_view key) {
  const auto pairs = url::parse_form_urlencoded(url.query().value_or(std::string_view{}));
  if (pairs.size() != 1 || pairs.front().first != key) return std::nullopt;
  return pairs.front().second;
}

std::optional<DeepLinkRoute> route_deep_link(const url::Url& link) {
  if (link.scheme() != "tavelmir" || !link.username().empty() || !link.password().empty() ||
      link.port().has_value() || link.fragment().has_value() || !link.has_host()) {
    return std::nullopt;
  }
  const std::string_view host = link.hostname();
  const std::string_view path = link.pathname();
  if (host == "auth" && path == "/google") {
    auto flow = single_query_value(link, "flow");
    if (!flow || flow->size() != FLOW_LENGTH || !is_lower_hex(*flow)) return std::nullopt;
    return GoogleCompletion{std::move(*flow)};
  }
  if (host == "billing" && path == "/complete") {
    if (link.query().has_value()) return std::nullopt;  // even an empty "?" rejects it
    return BillingReturn{};
  }
  if (host == "open" && path == "/story") {
    const auto value = single_query_value(link, "id");
    if (!value) return std::nullopt;
    const auto id = parse_story_id(*value);
    if (!id) return std::nullopt;
    return Story{*id};
  }
  return std::nullopt;
}

url::Url service_url_for(const DeepLinkRoute& route, std::string_view service_origin) {
  const std::string origin(service_origin);
  if (const auto* google = std::get_if<GoogleCompletion>(&route)) {
    auto target =
        parse_fixed(origin + "/signin/google", "the fixed Google completion URL is valid");
    target.append_query_pair("flow", google->flow);
    return target;
  }
  if (std::holds_alternative<BillingReturn>(route)) {
    return parse_fixed(origin + "/account?billing=complete",
                       "the fixed billing return URL is valid");
  }
  const auto& story = std::get<Story>(route);
  return parse_fixed(origin + "/story/" + std::to_string(story.id),
                     "a numeric story ID makes a valid URL");
}

void open_deep_link(const platform::App& app, const url::Url& link) {
  const auto route = route_deep_link(link);
  if (!route) return;
  const auto window = app.get_window(MAIN_WINDOW_LABEL);
  if (!window) return;
  // A navigation that fails still brings the window forward; nothing else is left to try.
  ignore_result(
      window->navigate(service_url_for(*route, app.context().config.frontend_dist.origin())));
  focus_main_window(app);
}

}  // namespace tavelmir::navigation
