// A headless back end with its world, and windows declared by label only.
#pragma once

#include <memory>
#include <string>

#include "config/window_declaration.h"
#include "platform/app.h"
#include "platform/headless/headless_backend.h"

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

// Builds and registers a window on the calling thread, which must be the loop thread.
inline Result<platform::Window> build_window(const platform::App& app, const std::string& label) {
  auto builder = app.window_builder(declaration(label));
  if (!builder) return std::unexpected(builder.error());
  return builder->build();
}

}  // namespace tavelmir::testing
