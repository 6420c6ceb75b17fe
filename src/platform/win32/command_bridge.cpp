#include "platform/win32/command_bridge.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

#include "platform/bridge_script.h"
#include "platform/win32/com_callback.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/hresult_status.h"
#include "util/handles_win.h"
#include "util/text_win.h"

namespace tavelmir::platform::win32 {
namespace {

// The bridge's transport on WebView2, for the page script (platform/bridge_script.h):
// requests go out as "<id>:<request text>"; replies come back as {"tavelmirReply": id,
// "success", "text"} or, for a success, "value". Null where the page has no chrome.webview.
constexpr const char* WEBVIEW_TRANSPORT = R"js((function () {
  "use strict";
  const webview = window.chrome && window.chrome.webview;
  if (!webview) return null;
  const waiting = new Map();
  let next = 1;
  webview.addEventListener("message", function (event) {
    const reply = event.data;
    if (!reply || typeof reply !== "object" || typeof reply.tavelmirReply !== "number") return;
    const settle = waiting.get(reply.tavelmirReply);
    if (!settle) return;
    waiting.delete(reply.tavelmirReply);
    if (reply.success) settle.resolve(reply.value);
    else settle.reject(String(reply.text));
  });
  return function (text, resolve, reject) {
    const id = next++;
    waiting.set(id, { resolve: resolve, reject: reject });
    webview.postMessage(id + ":" + text);
  };
})())js";

// The script added to every document: the bridge given WebView2's transport.
std::wstring bridge_script() {
  return util::to_utf16(std::string(BRIDGE_SCRIPT) + "(" + WEBVIEW_TRANSPORT + ");");
}

// The longest id the script writes before its number stops being exact in JavaScript.
constexpr std::size_t MAX_ID_DIGITS = 15;

std::string taken_text(util::CoTaskMemory<wchar_t>& text) {
  return text ? util::to_utf8(text.get()) : std::string();
}

}  // namespace

std::optional<BridgeMessage> read_bridge_message(std::string_view message) {
  const std::size_t colon = message.find(':');
  if (colon == 0 || colon == std::string_view::npos || colon > MAX_ID_DIGITS) return std::nullopt;
  BridgeMessage read;
  for (const char digit : message.substr(0, colon)) {
    if (digit < '0' || digit > '9') return std::nullopt;
    read.id = read.id * 10 + static_cast<std::uint64_t>(digit - '0');
  }
  read.request = std::string(message.substr(colon + 1));
  return read;
}

std::string bridge_reply_json(std::uint64_t id, const CommandReply& reply) {
  nlohmann::json message = {{"tavelmirReply", id}, {"success", reply.success}};
  if (reply.success) {
    message["value"] = nlohmann::json::parse(reply.text, nullptr, /*allow_exceptions=*/false);
  } else {
    message["text"] = reply.text;
  }
  return message.dump(-1, ' ', /*ensure_ascii=*/false, nlohmann::json::error_handler_t::replace);
}

namespace {

using SharedCommand = std::shared_ptr<const CommandHandler>;

// The reply to one web message of the bridge's script, as JSON for the document that sent
// it; nothing for a message that is no string or no request of the script.
std::optional<std::wstring> answer(const CommandHandler& command,
                                   wv2::ICoreWebView2WebMessageReceivedEventArgs& args) {
  util::CoTaskMemory<wchar_t> text;
  if (FAILED(args.TryGetWebMessageAsString(text.put()))) return std::nullopt;
  const auto message = read_bridge_message(taken_text(text));
  if (!message) return std::nullopt;
  // The sending document's URI, as WebView2 reports it; never anything from the message.
  util::CoTaskMemory<wchar_t> source;
  if (FAILED(args.get_Source(source.put()))) return std::nullopt;
  auto page = url::parse(taken_text(source));
  const url::Url document = page.has_value() ? std::move(page).value() : url::Url{};
  const CommandReply reply = command ? command(document, message->request)
                                     : CommandReply{false, std::string(INVALID_REQUEST_TEXT)};
  return util::to_utf16(bridge_reply_json(message->id, reply));
}

// An iframe's requests arrive on the frame's own object, and its replies go back through
// it. Frames inside it are followed where the runtime reports them (ICoreWebView2Frame7);
// an older runtime reports only the top-level document's frames. Handlers refer to the
// frame only through the event's sender, so a frame and its handlers go away together.
void follow_frame(wv2::ICoreWebView2Frame& frame, const SharedCommand& command) {
  const auto frame2 =
      ComPtr<wv2::ICoreWebView2Frame>::share(&frame).query<wv2::ICoreWebView2Frame2>(
          wv2::IID_ICoreWebView2Frame2);
  if (!frame2) return;
  auto on_message = FrameWebMessageReceivedHandler::create(
      [command](wv2::ICoreWebView2Frame* sender,
                wv2::ICoreWebView2WebMessageReceivedEventArgs* args) {
        if (sender == nullptr || args == nullptr) return E_POINTER;
        const auto reply = answer(*command, *args);
        if (!reply) return S_OK;
        const auto to =
            ComPtr<wv2::ICoreWebView2Frame>::share(sender).query<wv2::ICoreWebView2Frame2>(
                wv2::IID_ICoreWebView2Frame2);
        if (to) to->PostWebMessageAsJson(reply->c_str());
        return S_OK;
      });
  wv2::EventRegistrationToken token{};
  if (FAILED(frame2->add_WebMessageReceived(on_message.get(), &token))) return;

  const auto frame7 = frame2.query<wv2::ICoreWebView2Frame7>(wv2::IID_ICoreWebView2Frame7);
  if (!frame7) return;
  auto on_child = ChildFrameCreatedHandler::create(
      [command](wv2::ICoreWebView2Frame*, wv2::ICoreWebView2FrameCreatedEventArgs* args) {
        if (args == nullptr) return E_POINTER;
        ComPtr<wv2::ICoreWebView2Frame> child;
        if (SUCCEEDED(args->get_Frame(child.put())) && child) follow_frame(*child, command);
        return S_OK;
      });
  frame7->add_FrameCreated(on_child.get(), &token);
}

}  // namespace

Status connect_command_bridge(wv2::ICoreWebView2& view, CommandHandler command) {
  auto script_added = ScriptAddedHandler::create([](HRESULT, LPCWSTR) { return S_OK; });
  if (auto added = hresult_status(
          view.AddScriptToExecuteOnDocumentCreated(bridge_script().c_str(), script_added.get()),
          "adding the command bridge's script");
      !added) {
    return added;
  }
  const auto shared = std::make_shared<const CommandHandler>(std::move(command));
  auto on_message = WebMessageReceivedHandler::create(
      [shared](wv2::ICoreWebView2* sender, wv2::ICoreWebView2WebMessageReceivedEventArgs* args) {
        if (sender == nullptr || args == nullptr) return E_POINTER;
        if (const auto reply = answer(*shared, *args)) sender->PostWebMessageAsJson(reply->c_str());
        return S_OK;
      });
  wv2::EventRegistrationToken token{};
  if (auto installed = hresult_status(view.add_WebMessageReceived(on_message.get(), &token),
                                      "installing the command bridge");
      !installed) {
    return installed;
  }
  // Runtimes before ICoreWebView2_4 report no frames, and one that fails to follow them
  // leaves the top-level document's bridge working: either way frames' requests go
  // unanswered there.
  const auto view4 = ComPtr<wv2::ICoreWebView2>::share(&view).query<wv2::ICoreWebView2_4>(
      wv2::IID_ICoreWebView2_4);
  if (!view4) return {};
  auto on_frame = FrameCreatedHandler::create(
      [shared](wv2::ICoreWebView2*, wv2::ICoreWebView2FrameCreatedEventArgs* args) {
        if (args == nullptr) return E_POINTER;
        ComPtr<wv2::ICoreWebView2Frame> frame;
        if (SUCCEEDED(args->get_Frame(frame.put())) && frame) follow_frame(*frame, shared);
        return S_OK;
      });
  view4->add_FrameCreated(on_frame.get(), &token);
  return {};
}

}  // namespace tavelmir::platform::win32
