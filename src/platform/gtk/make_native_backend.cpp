#include "platform/backend.h"
#include "platform/gtk/backend_module.h"
#include "platform/gtk/module_backend.h"

namespace tavelmir::platform {

// GTK and WebKit come from a module that only the running instance loads.
std::unique_ptr<Backend> make_native_backend() {
  return std::make_unique<gtk::ModuleBackend>(gtk::backend_module_path(),
                                              gtk::BACKEND_MODULE_ENTRY);
}

}  // namespace tavelmir::platform
