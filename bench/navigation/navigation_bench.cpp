// allow_navigation runs on the event-loop thread for every navigation of the web view.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <variant>

#include "config/build_app_context.h"
#include "navigation/navigation_policy.h"
#include "platform/app.h"
#include "platform/headless/backend.h"
#include "services/opener_facility.h"
#include "tavelmir/build_settings.h"

namespace {

using namespace tavelmir;

platform::App make_app() {
  platform::AppBuilder builder(std::make_unique<platform::headless::HeadlessBackend>());
  builder.facility(
      std::make_shared<services::OpenerFacility>([](std::string_view) -> Status { return {}; }));
  return std::get<platform::App>(
      std::move(builder).build(config::build_app_context().value()).value());
}

void allow_navigation(benchmark::State& state, std::string text) {
  const auto app = make_app();
  const auto url = url::parse(text).value();
  for (auto _ : state) {
    benchmark::DoNotOptimize(navigation::allow_navigation(app, url));
  }
}

const std::string HOST(build::SERVICE_HOST);
BENCHMARK_CAPTURE(allow_navigation, service_page, "https://" + HOST + "/story/42?x=1");
BENCHMARK_CAPTURE(allow_navigation, subdomain, "https://cdn.static." + HOST + "/app.js");
BENCHMARK_CAPTURE(allow_navigation, google_signin,
                  "https://" + std::string(build::GOOGLE_SIGNIN_HOST) + "/signin");
BENCHMARK_CAPTURE(allow_navigation, about_blank, "about:blank");
BENCHMARK_CAPTURE(allow_navigation, refused_data, "data:text/html,x");
// Refused and handed to an opener that does nothing: the cost of the hand-out itself.
BENCHMARK_CAPTURE(allow_navigation, refused_external, "https://example.com/");

}  // namespace

BENCHMARK_MAIN();
