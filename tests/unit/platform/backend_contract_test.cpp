// The back-end contract on the in-memory back end, the model the shell's unit tests use.
#include "backend_contract.h"

#include "platform/headless/backend.h"
#include "support/headless_app.h"

namespace tavelmir::testing {
namespace {

BackendSubject headless() {
  return {.name = "Headless",
          .make = [] { return std::make_unique<platform::headless::HeadlessBackend>(); },
          .context = [] { return config::AppContext{}; },
          .window = [] { return declaration("main"); }};
}

INSTANTIATE_TEST_SUITE_P(Headless, BackendContract, ::testing::Values(headless()), subject_name);

}  // namespace
}  // namespace tavelmir::testing
