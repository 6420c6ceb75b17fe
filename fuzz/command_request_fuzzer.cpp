// libFuzzer target for the command bridge's request decoder: the text a page's bridge
// script sends. Beyond the sanitizers it checks that a command read from an input, written
// back as a request of its own, reads as the same command; that the reply to a request
// quotes its command exactly, for the service's pages and for others; and that every
// input the decoder refuses gets the failure reply for malformed requests.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/command_bridge.h"

namespace {

namespace platform = tavelmir::platform;

void require(bool condition) {
  if (!condition) __builtin_trap();
}

tavelmir::config::AppContext make_context() {
  tavelmir::config::AppContext context;
  context.config.frontend_dist = tavelmir::url::parse("https://tavelmir.example/").value();
  return context;
}

tavelmir::url::Url page(std::string_view href) { return tavelmir::url::parse(href).value(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto context = make_context();
  static const auto own = page("https://tavelmir.example/story/1");
  static const auto remote = page("https://elsewhere.example/");
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const auto request = platform::decode_command_request(text);
  const auto from_own = platform::answer_command(context, own, text);
  const auto from_remote = platform::answer_command(context, remote, text);
  require(!from_own.success && !from_remote.success);
  if (!request) {
    require(from_own.text == platform::INVALID_REQUEST_TEXT);
    require(from_remote.text == platform::INVALID_REQUEST_TEXT);
    return 0;
  }

  const std::string& command = request->command;
  const std::string refused = "Command " + command + " not allowed by ACL";
  require(from_remote.text == refused);
  require(
      from_own.text ==
      (platform::names_facility_command(command) ? refused : "Command " + command + " not found"));

  const nlohmann::json again = {{"command", command}, {"args", nullptr}};
  const auto reread = platform::decode_command_request(again.dump());
  require(reread.has_value() && reread->command == command);
  return 0;
}
