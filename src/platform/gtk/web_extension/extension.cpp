// The shell's web process extension: WebKit loads it into every web process of the
// shell's web views and calls its entry point before the process shows any page.
#include <webkit2/webkit-web-extension.h>

#include "platform/gtk/web_extension/command_relay.h"
#include "platform/gtk/web_extension/key_watch.h"

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant*) {
  tavelmir::platform::gtk::web_extension::relay_commands(extension);
  tavelmir::platform::gtk::web_extension::watch_reload_keys(extension);
}
