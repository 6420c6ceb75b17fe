// A back end without a display, for unit tests. Keep a pointer to world() before handing
// the back end to the AppBuilder.
#pragma once

#include <memory>

#include "platform/backend.h"
#include "platform/headless/headless_world.h"

namespace tavelmir::platform::headless {

class HeadlessBackend final : public Backend {
 public:
  HeadlessBackend();
  const std::shared_ptr<HeadlessWorld>& world() const { return world_; }

  Status init(const config::AppContext& context) override;
  int run(std::function<void()> on_ready) override;
  void quit(int status) override;
  void post(std::function<void()> task) override;
  bool is_loop_thread() const override;
  Result<std::unique_ptr<NativeWindow>> create_window(const config::WindowDeclaration& declaration,
                                                      const config::AppContext& context,
                                                      NativeWindowCallbacks callbacks) override;
  Result<std::vector<Monitor>> monitors() const override;

 private:
  std::shared_ptr<HeadlessWorld> world_;
};

}  // namespace tavelmir::platform::headless
