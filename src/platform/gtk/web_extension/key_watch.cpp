#include "platform/gtk/web_extension/key_watch.h"

#include "platform/gtk/web_extension/protocol.h"
#include "util/handles_linux.h"

namespace tavelmir::platform::gtk::web_extension {
namespace {

namespace protocol = extension_protocol;
using util::GObjectRef;

// Run in a script world of its own, which no page script can see or reach: a capture
// listener on the window, added before the document's scripts run, sees a key before
// any listener of the page. Only real keys count (a page's synthetic events are not
// trusted), and only the reload keys: F5, and Ctrl with the key that is R in the layout or
// where R is on a Latin keyboard.
constexpr const char* WATCH_SCRIPT = R"((function (reached) {
  addEventListener("keydown", function (event) {
    if (!event.isTrusted) return;
    if (event.key === "F5" ||
        (event.ctrlKey && (event.code === "KeyR" || event.key === "r" || event.key === "R"))) {
      reached();
    }
  }, true);
}))";

void send_reached(gpointer data) {
  auto* page_ref = static_cast<GWeakRef*>(data);
  const auto page =
      GObjectRef<WebKitWebPage>::adopt(static_cast<WebKitWebPage*>(g_weak_ref_get(page_ref)));
  if (!page) return;
  // No reply: the message only informs. The page takes the floating message over.
  webkit_web_page_send_message_to_view(
      page.get(), webkit_user_message_new(protocol::RELOAD_KEY_REACHED_PAGE, nullptr), nullptr,
      nullptr, nullptr);
}

void free_page_ref(gpointer data) {
  auto* page_ref = static_cast<GWeakRef*>(data);
  g_weak_ref_clear(page_ref);
  delete page_ref;
}

// A new document's window in the page's own world: the watch world's window is made for
// it here, since WebKit reports a cleared window only to the worlds a frame already has.
void on_window_object_cleared(WebKitScriptWorld*, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer watch_world) {
  const auto context = GObjectRef<JSCContext>::adopt(webkit_frame_get_js_context_for_script_world(
      frame, static_cast<WebKitScriptWorld*>(watch_world)));
  if (!context) return;
  auto* page_ref = new GWeakRef;
  g_weak_ref_init(page_ref, page);
  const auto reached = GObjectRef<JSCValue>::adopt(jsc_value_new_function(
      context.get(), nullptr, G_CALLBACK(send_reached), page_ref, free_page_ref, G_TYPE_NONE, 0));
  const auto install =
      GObjectRef<JSCValue>::adopt(jsc_context_evaluate(context.get(), WATCH_SCRIPT, -1));
  if (!install || !jsc_value_is_function(install.get())) return;
  const auto ignored = GObjectRef<JSCValue>::adopt(
      jsc_value_function_call(install.get(), JSC_TYPE_VALUE, reached.get(), G_TYPE_NONE));
}

}  // namespace

void watch_reload_keys(WebKitWebExtension*) {
  // The watch's own world, kept by the handler for as long as the process runs.
  g_signal_connect_data(
      webkit_script_world_get_default(), "window-object-cleared",
      G_CALLBACK(on_window_object_cleared), webkit_script_world_new_with_name("tavelmir-keys"),
      [](gpointer world, GClosure*) { g_object_unref(world); }, GConnectFlags{});
}

}  // namespace tavelmir::platform::gtk::web_extension
