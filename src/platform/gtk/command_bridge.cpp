/*
 * Answers the web view's "user-message-received" signal by passing the page URL and request text
 * to the window's command callback and sending the result back as a reply message. The handler
 * checks the message's name and type, and answer_relayed_command does the rest without touching
 * WebKit.
 */
#include "platform/gtk/command_bridge.h"

#include <cstring>
#include <string_view>

#include "platform/gtk/web_extension/protocol.h"
#include "url/url.h"

namespace tavelmir::platform::gtk {
namespace {

namespace protocol = extension_protocol;

gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  if (std::strcmp(webkit_user_message_get_name(message), protocol::BRIDGE_MESSAGE) != 0) {
    return FALSE;
  }
  const auto& callbacks = *static_cast<const NativeWindowCallbacks*>(data);
  GVariant* parameters = webkit_user_message_get_parameters(message);
  // Stands as the answer when the parameters are absent or of another type, so the sender still
  // gets a reply.
  CommandReply reply{false, std::string(INVALID_REQUEST_TEXT)};
  if (parameters != nullptr &&
      g_variant_is_of_type(parameters, G_VARIANT_TYPE(protocol::BRIDGE_MESSAGE_TYPE))) {
    const gchar* page = nullptr;
    const gchar* request = nullptr;
    // "&s" borrows the strings from the parameters: nothing to free, and no use after the message
    // is gone.
    g_variant_get(parameters, "(&s&s)", &page, &request);
    reply = answer_relayed_command(callbacks, page, request);
  }
  // The message takes the floating reply over.
  webkit_user_message_send_reply(
      message,
      webkit_user_message_new(protocol::BRIDGE_REPLY,
                              g_variant_new(protocol::BRIDGE_REPLY_TYPE,
                                            reply.success ? TRUE : FALSE, reply.text.c_str())));
  return TRUE;
}

}  // namespace

CommandReply answer_relayed_command(const NativeWindowCallbacks& callbacks, const char* page,
                                    const char* request) {
  if (!callbacks.command || page == nullptr || request == nullptr) {
    return {false, std::string(INVALID_REQUEST_TEXT)};
  }
  auto parsed = url::parse(std::string_view(page));
  // An unparsable page still reaches the callback, as a default Url.
  const url::Url document = parsed.has_value() ? std::move(parsed).value() : url::Url{};
  return callbacks.command(document, request);
}

void connect_command_bridge(WebKitWebView* web_view, const NativeWindowCallbacks* callbacks) {
  // The cast only fits gpointer; the handler reads the callbacks as const again.
  g_signal_connect(web_view, "user-message-received", G_CALLBACK(on_user_message),
                   const_cast<NativeWindowCallbacks*>(callbacks));
}

}  // namespace tavelmir::platform::gtk
