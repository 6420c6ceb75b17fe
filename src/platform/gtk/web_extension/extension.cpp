// The shell's web process extension: WebKit loads it into every web process of the
// shell's web views and calls its entry point before the process shows any page.
#include <webkit2/webkit-web-extension.h>

#include <memory>
#include <string>

#include "platform/gtk/web_extension/main_frame_gate.h"
#include "platform/gtk/web_extension/protocol.h"
#include "platform/gtk/web_extension/verdict_client.h"

namespace tavelmir::platform::gtk::web_extension {
namespace {

// What the extension keeps for the life of its web process, owned by WebKit's extension
// object.
struct ProcessState {
  VerdictClient verdicts;
};

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer data) {
  guard_main_frame(page, &static_cast<ProcessState*>(data)->verdicts);
}

std::string socket_path_from(const GVariant* data) {
  auto* variant = const_cast<GVariant*>(data);
  if (variant == nullptr ||
      !g_variant_is_of_type(variant, G_VARIANT_TYPE(extension_protocol::INIT_DATA_TYPE))) {
    return {};
  }
  const gchar* path = nullptr;
  g_variant_get(variant, "(&s)", &path);
  return path != nullptr ? path : "";
}

}  // namespace
}  // namespace tavelmir::platform::gtk::web_extension

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* user_data) {
  namespace ext = tavelmir::platform::gtk::web_extension;
  auto* state =
      new ext::ProcessState{ext::VerdictClient::connect(ext::socket_path_from(user_data))};
  g_object_set_data_full(G_OBJECT(extension), "tavelmir-process-state", state,
                         [](gpointer data) { delete static_cast<ext::ProcessState*>(data); });
  g_signal_connect(extension, "page-created", G_CALLBACK(ext::on_page_created), state);
}
