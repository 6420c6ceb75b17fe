// The back-end contract on the loader of the GTK back end's module, with a module of the
// test's own: before init the loader answers by itself, then the loaded back end does.
#include "backend_contract.h"
#include "platform/gtk/module_backend.h"

namespace tavelmir::testing {
namespace {

BackendSubject loaded_headless_module() {
  return {.name = "ModuleWithHeadless",
          .make =
              [] {
                return std::make_unique<platform::gtk::ModuleBackend>(TAVELMIR_TEST_BACKEND_MODULE,
                                                                      "tavelmir_test_backend");
              },
          .context = [] { return config::AppContext{}; },
          .window =
              [] {
                config::WindowDeclaration window;
                window.label = "main";
                return window;
              },
          .engine_of = {}};  // its windows are the module's
}

INSTANTIATE_TEST_SUITE_P(Module, BackendContract, ::testing::Values(loaded_headless_module()),
                         subject_name);

}  // namespace
}  // namespace tavelmir::testing
