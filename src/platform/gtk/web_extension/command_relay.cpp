#include "platform/gtk/web_extension/command_relay.h"

#include <cstring>
#include <memory>
#include <string>

#include "platform/bridge_script.h"
#include "platform/gtk/web_extension/protocol.h"
#include "util/handles_linux.h"

namespace tavelmir::platform::gtk::web_extension {
namespace {

namespace protocol = extension_protocol;
using util::GObjectRef;

// How many of a page's requests wait for their replies; shared by the page's documents.
struct WaitingCount {
  std::size_t value = 0;
};

// What the native `post` function of one document knows: its page, and the URL of the
// document as WebKit reported it when the document's window was made.
struct DocumentBridge {
  GWeakRef page;
  std::string document_url;
  std::shared_ptr<WaitingCount> waiting;

  DocumentBridge(WebKitWebPage* web_page, std::string url, std::shared_ptr<WaitingCount> count)
      : document_url(std::move(url)), waiting(std::move(count)) {
    g_weak_ref_init(&page, web_page);
  }
  ~DocumentBridge() { g_weak_ref_clear(&page); }
  DocumentBridge(const DocumentBridge&) = delete;
  DocumentBridge& operator=(const DocumentBridge&) = delete;
};

// One request waiting for its reply.
struct WaitingRequest {
  GObjectRef<JSCValue> resolve;
  GObjectRef<JSCValue> reject;
  std::shared_ptr<WaitingCount> waiting;
};

void settle(JSCValue* function, JSCValue* value) {
  const auto ignored = GObjectRef<JSCValue>::adopt(
      jsc_value_function_call(function, JSC_TYPE_VALUE, value, G_TYPE_NONE));
}

void reject_with(JSCValue* reject, const char* text) {
  const auto reason =
      GObjectRef<JSCValue>::adopt(jsc_value_new_string(jsc_value_get_context(reject), text));
  settle(reject, reason.get());
}

void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<WaitingRequest> request(static_cast<WaitingRequest*>(data));
  --request->waiting->value;
  const auto reply = GObjectRef<WebKitUserMessage>::adopt(
      webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, nullptr));
  GVariant* parameters = reply ? webkit_user_message_get_parameters(reply.get()) : nullptr;
  if (parameters == nullptr ||
      !g_variant_is_of_type(parameters, G_VARIANT_TYPE(protocol::BRIDGE_REPLY_TYPE))) {
    reject_with(request->reject.get(), protocol::NO_ANSWER_TEXT);
    return;
  }
  gboolean success = FALSE;
  const gchar* text = nullptr;
  g_variant_get(parameters, "(b&s)", &success, &text);
  if (!success) {
    reject_with(request->reject.get(), text);
    return;
  }
  JSCContext* context = jsc_value_get_context(request->resolve.get());
  const auto value = GObjectRef<JSCValue>::adopt(jsc_value_new_from_json(context, text));
  settle(request->resolve.get(), value.get());
}

// The native side of `post(text, resolve, reject)`.
void post(const char* text, JSCValue* resolve, JSCValue* reject, gpointer data) {
  auto& bridge = *static_cast<DocumentBridge*>(data);
  if (!jsc_value_is_function(resolve) || !jsc_value_is_function(reject)) return;
  if (text == nullptr || std::strlen(text) > protocol::MAX_REQUEST_BYTES ||
      !g_utf8_validate(text, -1, nullptr)) {
    reject_with(reject, protocol::INVALID_REQUEST_TEXT);
    return;
  }
  if (bridge.waiting->value >= protocol::MAX_WAITING_REQUESTS) {
    reject_with(reject, protocol::TOO_MANY_REQUESTS_TEXT);
    return;
  }
  const auto page =
      GObjectRef<WebKitWebPage>::adopt(static_cast<WebKitWebPage*>(g_weak_ref_get(&bridge.page)));
  if (!page) {
    reject_with(reject, protocol::NO_ANSWER_TEXT);
    return;
  }
  WebKitUserMessage* message = webkit_user_message_new(
      protocol::BRIDGE_MESSAGE,
      g_variant_new(protocol::BRIDGE_MESSAGE_TYPE, bridge.document_url.c_str(), text));
  ++bridge.waiting->value;
  auto* request = new WaitingRequest{GObjectRef<JSCValue>::retain(resolve),
                                     GObjectRef<JSCValue>::retain(reject), bridge.waiting};
  // The page takes the floating message over.
  webkit_web_page_send_message_to_view(page.get(), message, nullptr, on_reply, request);
}

std::shared_ptr<WaitingCount> waiting_count_of(WebKitWebPage* page) {
  static constexpr const char* KEY = "tavelmir-waiting-commands";
  if (auto* count =
          static_cast<std::shared_ptr<WaitingCount>*>(g_object_get_data(G_OBJECT(page), KEY))) {
    return *count;
  }
  auto* count = new std::shared_ptr<WaitingCount>(std::make_shared<WaitingCount>());
  g_object_set_data_full(G_OBJECT(page), KEY, count, [](gpointer data) {
    delete static_cast<std::shared_ptr<WaitingCount>*>(data);
  });
  return *count;
}

// A new document's window: before any of its scripts runs.
void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer) {
  const char* uri = webkit_frame_get_uri(frame);
  const auto context =
      GObjectRef<JSCContext>::adopt(webkit_frame_get_js_context_for_script_world(frame, world));
  auto* bridge = new DocumentBridge(page, uri != nullptr ? uri : "", waiting_count_of(page));
  const auto native = GObjectRef<JSCValue>::adopt(jsc_value_new_function(
      context.get(), nullptr, G_CALLBACK(post), bridge,
      [](gpointer data) { delete static_cast<DocumentBridge*>(data); }, G_TYPE_NONE, 3,
      G_TYPE_STRING, JSC_TYPE_VALUE, JSC_TYPE_VALUE));
  const auto install =
      GObjectRef<JSCValue>::adopt(jsc_context_evaluate(context.get(), BRIDGE_SCRIPT, -1));
  if (!install || !jsc_value_is_function(install.get())) return;
  settle(install.get(), native.get());
}

}  // namespace

void relay_commands(WebKitWebExtension*) {
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(on_window_object_cleared), nullptr);
}

}  // namespace tavelmir::platform::gtk::web_extension
