// A back end that loads the real one from a module when it is initialised. Until then it
// holds nothing but a queue: tasks posted before init wait there and go to the loaded back
// end, in order, once it has started.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.h"

namespace tavelmir::platform::gtk {

class ModuleBackend final : public Backend {
 public:
  // module_path: the module's file; entry: the name of its exported BackendModuleEntry.
  ModuleBackend(std::string module_path, std::string entry);
  ~ModuleBackend() override;
  ModuleBackend(const ModuleBackend&) = delete;
  ModuleBackend& operator=(const ModuleBackend&) = delete;

  // Loads the module, creates its back end and initialises it. A missing module, one
  // without the entry, or a back end that cannot start fails with a message naming it.
  Status init(const config::AppContext& context) override;
  // Before a successful init there is no loop to run: returns 1 at once.
  int run(std::function<void()> on_ready) override;
  void quit(int status) override;
  void post(std::function<void()> task) override;
  bool is_loop_thread() const override;
  Result<std::unique_ptr<NativeWindow>> create_window(const config::WindowDeclaration& declaration,
                                                      const config::AppContext& context,
                                                      NativeWindowCallbacks callbacks) override;
  Result<std::vector<Monitor>> monitors() const override;
  std::string engine_version() const override;

 private:
  Backend* loaded() const;

  const std::string module_path_;
  const std::string entry_;
  const std::thread::id creating_thread_;
  mutable std::mutex mutex_;
  // Set once, by a successful init, and kept until this back end is destroyed.
  std::unique_ptr<Backend> loaded_;
  std::vector<std::function<void()>> waiting_;  // posted before init
  std::optional<int> quit_status_;              // quit before init
};

// The module file next to the running program (TAVELMIR_BACKEND_MODULE_DIR from the
// program's folder), or "" when the program's own path cannot be read.
std::string backend_module_path();

}  // namespace tavelmir::platform::gtk
