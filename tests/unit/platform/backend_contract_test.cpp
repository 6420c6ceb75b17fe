// The back-end contract on the in-memory back end, the model the shell's unit tests use.
#include "backend_contract.h"

#include "platform/headless/backend.h"
#include "platform/headless/native_window.h"
#include "support/headless_app.h"

namespace tavelmir::testing {
namespace {

BackendSubject headless() {
  return {.name = "Headless",
          .make = [] { return std::make_unique<platform::headless::HeadlessBackend>(); },
          .context = [] { return config::AppContext{}; },
          .window = [] { return declaration("main"); },
          .engine_of = [](platform::NativeWindow& window) -> platform::PageEngine& {
            return static_cast<platform::headless::HeadlessWindow&>(window).page_engine();
          }};
}

INSTANTIATE_TEST_SUITE_P(Headless, BackendContract, ::testing::Values(headless()), subject_name);

}  // namespace
}  // namespace tavelmir::testing
