// A headless back end with its world, and windows declared by label only.
#pragma once

#include <memory>
#include <string>
#include <variant>

#include "config/window_declaration.h"
#include "platform/app.h"
#include "platform/headless/backend.h"

namespace tavelmir::testing {

struct HeadlessSetup {
  std::unique_ptr<platform::headless::HeadlessBackend> backend =
      std::make_unique<platform::headless::HeadlessBackend>();
  // Stays valid after the back end has been handed to a builder.
  std::shared_ptr<platform::headless::HeadlessWorld> world = backend->world();
};

inline config::WindowDeclaration declaration(std::string label) {
  config::WindowDeclaration window;
  window.label = std::move(label);
  return window;
}

// The application of a build, or its error; a hand-over is an error here, since tests that
// use this expect a running application.
inline Result<platform::App> app_of(Result<platform::BuildOutcome> built) {
  if (!built) return std::unexpected(built.error());
  if (auto* app = std::get_if<platform::App>(&*built)) return *app;
  return fail("the launch handed over");
}

// Builds and registers a window on the calling thread, which must be the loop thread.
inline Result<platform::Window> build_window(const platform::App& app, const std::string& label) {
  auto builder = app.window_builder(declaration(label));
  if (!builder) return std::unexpected(builder.error());
  return builder->build();
}

}  // namespace tavelmir::testing
