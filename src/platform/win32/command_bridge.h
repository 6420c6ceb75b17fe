// The command bridge in WebView2: every document gets window.__TAVELMIR_IPC__, whose
// requests arrive as web messages; each is answered with the window's command callback
// and the URI of the document that posted it, as WebView2 reports it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/command_bridge.h"
#include "platform/win32/webview2.h"
#include "util/result.h"

namespace tavelmir::platform::win32 {

using CommandHandler = std::function<CommandReply(const url::Url&, std::string_view)>;

// Adds the bridge's script to every document the view creates and answers its messages.
// The handler lives as long as the web view's event handlers.
Status connect_command_bridge(wv2::ICoreWebView2& view, CommandHandler command);

// A web message of the bridge's script: "<id>:<request text>", the id a decimal number
// the script uses to match the reply.
struct BridgeMessage {
  std::uint64_t id = 0;
  std::string request;
};
std::optional<BridgeMessage> read_bridge_message(std::string_view message);

// The JSON message that answers request `id` in the page.
std::string bridge_reply_json(std::uint64_t id, const CommandReply& reply);

}  // namespace tavelmir::platform::win32
