// The exported entry of the GTK back end module (see backend_module.h).
#include <type_traits>

#include "platform/gtk/backend.h"
#include "platform/gtk/backend_module.h"

extern "C" __attribute__((visibility("default"))) tavelmir::platform::Backend*
tavelmir_gtk_backend_v2() {
  static_assert(std::is_same_v<decltype(&tavelmir_gtk_backend_v2),
                               tavelmir::platform::gtk::BackendModuleEntry>);
  return new tavelmir::platform::gtk::GtkBackend();
}
