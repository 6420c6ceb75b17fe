// The back-end contract on the GTK back end, linked in and as the program loads it from its
// module, on the display of gtk_backend_test.
#include <string>
#include <vector>

#include "backend_contract.h"
#include "config/build_app_context.h"
#include "platform/gtk/backend.h"
#include "platform/gtk/backend_module.h"
#include "platform/gtk/module_backend.h"
#include "platform/gtk/native_window.h"
#include "url/url.h"

namespace tavelmir::testing {
namespace {

constexpr const char* PAGE = "<!doctype html><title>contract</title>";

config::AppContext asset_context() {
  auto context = config::build_app_context("https://localhost:47443");
  if (!context) return {};
  const std::string page = PAGE;
  context->asset_table.assets["/page.html"] = std::vector<std::uint8_t>(page.begin(), page.end());
  return std::move(*context);
}

config::WindowDeclaration asset_window() {
  config::WindowDeclaration window = asset_context().config.windows.front();
  window.visible = false;
  window.start_url = *url::parse("tavelmir-asset://localhost/page.html");
  return window;
}

BackendSubject linked_gtk() {
  return {.name = "Gtk",
          .make = [] { return std::make_unique<platform::gtk::GtkBackend>(); },
          .context = asset_context,
          .window = asset_window,
          .engine_of = [](platform::NativeWindow& window) -> platform::PageEngine& {
            return static_cast<platform::gtk::GtkNativeWindow&>(window).page_engine();
          }};
}

BackendSubject gtk_module() {
  return {.name = "GtkModule",
          .make =
              [] {
                return std::make_unique<platform::gtk::ModuleBackend>(
                    TAVELMIR_GTK_BACKEND_MODULE, platform::gtk::BACKEND_MODULE_ENTRY);
              },
          .context = asset_context,
          .window = asset_window,
          .engine_of = {}};  // its windows are the module's
}

INSTANTIATE_TEST_SUITE_P(Gtk, BackendContract, ::testing::Values(linked_gtk(), gtk_module()),
                         subject_name);

}  // namespace
}  // namespace tavelmir::testing
