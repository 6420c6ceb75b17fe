#include "platform/backend.h"
#include "platform/gtk/backend.h"

namespace tavelmir::platform {

std::unique_ptr<Backend> make_native_backend() { return std::make_unique<gtk::GtkBackend>(); }

}  // namespace tavelmir::platform
