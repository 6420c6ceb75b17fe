#include "navigation/deep_link_router.h"

#include <gtest/gtest.h>

#include <string>

#include "tavelmir/build_settings.h"

namespace tavelmir::navigation {
namespace {

const std::string FLOW(64, 'a');
const std::string HEX_FLOW = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

std::optional<DeepLinkRoute> route(const std::string& text) {
  auto link = url::parse(text);
  if (!link) return std::nullopt;
  return route_deep_link(*link);
}

struct RouteCase {
  std::string link;
  std::optional<DeepLinkRoute> expected;
};

class RouteDeepLink : public testing::TestWithParam<RouteCase> {};

TEST_P(RouteDeepLink, RoutesExactlyTheThreeForms) {
  EXPECT_EQ(route(GetParam().link), GetParam().expected) << GetParam().link;
}

INSTANTIATE_TEST_SUITE_P(
    Links, RouteDeepLink,
    testing::Values(
        // Billing return: exactly host "billing", path "/complete", no query at all.
        RouteCase{"tavelmir://billing/complete", BillingReturn{}},
        RouteCase{"TAVELMIR://billing/complete", BillingReturn{}},
        RouteCase{"TaVeLmIr://billing/complete", BillingReturn{}},
        RouteCase{"tavelmir://BILLING/complete", std::nullopt},
        RouteCase{"tavelmir://billing/complete/", std::nullopt},
        RouteCase{"tavelmir://billing/Complete", std::nullopt},
        RouteCase{"tavelmir://billing/complete?", std::nullopt},
        RouteCase{"tavelmir://billing/complete?x=1", std::nullopt},
        RouteCase{"tavelmir://billing/complete#x", std::nullopt},
        RouteCase{"tavelmir://billing/complete#", std::nullopt},
        RouteCase{"tavelmir://billing/%63omplete", std::nullopt},
        RouteCase{"tavelmir://billing", std::nullopt},
        // Google completion: flow is exactly 64 lower-case hex digits, the only pair.
        RouteCase{"tavelmir://auth/google?flow=" + HEX_FLOW, GoogleCompletion{HEX_FLOW}},
        RouteCase{"tavelmir://auth/google?flow=" + FLOW + "&", GoogleCompletion{FLOW}},
        RouteCase{"tavelmir://auth/google?&flow=" + FLOW, GoogleCompletion{FLOW}},
        RouteCase{"tavelmir://auth/google?flow=" + FLOW.substr(1), std::nullopt},
        RouteCase{"tavelmir://auth/google?flow=" + FLOW + "a", std::nullopt},
        RouteCase{"tavelmir://auth/google?flow=A" + FLOW.substr(1), std::nullopt},
        RouteCase{"tavelmir://auth/google?flow=g" + FLOW.substr(1), std::nullopt},
        RouteCase{"tavelmir://auth/google?flow=" + FLOW + "&x=1", std::nullopt},
        RouteCase{"tavelmir://auth/google?x=1&flow=" + FLOW, std::nullopt},
        RouteCase{"tavelmir://auth/google?flow=" + FLOW + "&flow=" + FLOW, std::nullopt},
        RouteCase{"tavelmir://auth/google?FLOW=" + FLOW, std::nullopt},
        RouteCase{"tavelmir://auth/google?fl%6Fw=" + FLOW, GoogleCompletion{FLOW}},
        RouteCase{"tavelmir://auth/google", std::nullopt},
        RouteCase{"tavelmir://auth/Google?flow=" + FLOW, std::nullopt},
        // Story: digits only, fits 64 bits, not zero; leading zeros dropped.
        RouteCase{"tavelmir://open/story?id=42", Story{42}},
        RouteCase{"tavelmir://open/story?id=007", Story{7}},
        RouteCase{"tavelmir://open/story?id=18446744073709551615", Story{18446744073709551615ULL}},
        RouteCase{"tavelmir://open/story?id=000018446744073709551615",
                  Story{18446744073709551615ULL}},
        RouteCase{"tavelmir://open/story?id=18446744073709551616", std::nullopt},
        RouteCase{"tavelmir://open/story?id=0", std::nullopt},
        RouteCase{"tavelmir://open/story?id=000", std::nullopt},
        RouteCase{"tavelmir://open/story?id=+5", std::nullopt},
        RouteCase{"tavelmir://open/story?id=-5", std::nullopt},
        RouteCase{"tavelmir://open/story?id=%205", std::nullopt},
        RouteCase{"tavelmir://open/story?id=", std::nullopt},
        RouteCase{"tavelmir://open/story?id", std::nullopt},
        RouteCase{"tavelmir://open/story?id=12a", std::nullopt},
        RouteCase{"tavelmir://open/story?id=%34%32", Story{42}},
        RouteCase{"tavelmir://open/story", std::nullopt},
        RouteCase{"tavelmir://open/story?id=1&id=2", std::nullopt},
        // Userinfo, port and other schemes are never links of ours.
        RouteCase{"tavelmir://user@open/story?id=1", std::nullopt},
        RouteCase{"tavelmir://:secret@open/story?id=1", std::nullopt},
        RouteCase{"tavelmir://user:secret@open/story?id=1", std::nullopt},
        RouteCase{"tavelmir://open:8080/story?id=1", std::nullopt},
        RouteCase{"https://open/story?id=1", std::nullopt},
        RouteCase{"tavelmirx://open/story?id=1", std::nullopt},
        RouteCase{"tavelmir:open/story?id=1", std::nullopt},
        RouteCase{"tavelmir:/open/story?id=1", std::nullopt},
        RouteCase{"tavelmir:///story?id=1", std::nullopt}));

TEST(SingleQueryValue, TakesTheOnlyPairDecoded) {
  struct Case {
    std::string link;
    std::optional<std::string> value;
  };
  const Case cases[] = {
      {"tavelmir://x/y?k=v", "v"},
      {"tavelmir://x/y?k=a+b%21", "a b!"},
      {"tavelmir://x/y?k", ""},
      {"tavelmir://x/y?k=", ""},
      {"tavelmir://x/y?k=a=b", "a=b"},
      {"tavelmir://x/y?&&k=v&&", "v"},
      {"tavelmir://x/y", std::nullopt},
      {"tavelmir://x/y?", std::nullopt},
      {"tavelmir://x/y?K=v", std::nullopt},
      {"tavelmir://x/y?k=v&j=w", std::nullopt},
      {"tavelmir://x/y?j=w&k=v", std::nullopt},
  };
  for (const auto& c : cases) {
    auto link = url::parse(c.link);
    ASSERT_TRUE(link) << c.link;
    EXPECT_EQ(single_query_value(*link, "k"), c.value) << c.link;
  }
}

TEST(ServiceUrlFor, BuildsTheFixedServicePagesOnTheServiceItIsGiven) {
  for (const std::string& origin :
       {std::string(build::SERVICE_ORIGIN), std::string("https://staging.example:8443")}) {
    EXPECT_EQ(service_url_for(GoogleCompletion{HEX_FLOW}, origin).href(),
              origin + "/signin/google?flow=" + HEX_FLOW);
    EXPECT_EQ(service_url_for(BillingReturn{}, origin).href(),
              origin + "/account?billing=complete");
    EXPECT_EQ(service_url_for(Story{7}, origin).href(), origin + "/story/7");
    EXPECT_EQ(service_url_for(Story{18446744073709551615ULL}, origin).href(),
              origin + "/story/18446744073709551615");
  }
}

}  // namespace
}  // namespace tavelmir::navigation
