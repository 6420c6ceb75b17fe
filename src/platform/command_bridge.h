// The page-to-shell command bridge: what a page's command request says and what it is
// answered.
//
// Every page of a shell window has window.__TAVELMIR_IPC__.invoke(command, args). The back
// end hands each request's text to answer_command with the URL of the document that sent
// it, as the engine reports it, and gives the reply back to the page: the promise resolves
// with the JSON value of a success and rejects with the text of a failure.
//
// A command named "FACILITY|COMMAND" (also written "plugin:FACILITY|COMMAND") belongs to a
// facility or to a core feature ("opener|open_url", "event|listen"); a name without "|" is
// a command of the shell itself ("hello").
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "config/app_context.h"
#include "url/url.h"

namespace tavelmir::platform {

// The request text the bridge's page script sends: {"command": NAME, "args": VALUE}.
struct CommandRequest {
  std::string command;
};

// Longer request texts, and deeper nesting of the arguments, are refused unread.
inline constexpr std::size_t MAX_COMMAND_REQUEST_BYTES = 1024 * 1024;
inline constexpr std::size_t MAX_COMMAND_REQUEST_DEPTH = 64;

// The request in a text: a JSON object with exactly one "command" member, a string; any
// other members are read over, not kept. Anything else is nullopt.
std::optional<CommandRequest> decode_command_request(std::string_view text);

struct CommandReply {
  bool success = false;
  std::string text;  // the JSON value of a success, the text of a failure
  friend bool operator==(const CommandReply&, const CommandReply&) = default;
};

// The failure text of a request that decode_command_request does not read.
inline constexpr std::string_view INVALID_REQUEST_TEXT = "invalid command request";

// True for the command of a facility or of a core feature: its name holds a "|".
bool names_facility_command(std::string_view command);

// One of the shell's own pages: a URL on the internal asset scheme, or with the same
// scheme, host and port as the front-end location. Every other page is remote, Google's
// sign-in pages and subdomains of the service host included.
bool is_own_page(const config::AppContext& context, const url::Url& page);

// The reply to a request from the page at `page`. The permission set decides about the
// commands of facilities and core features, before anything else and whether or not the
// facility exists; the shell's own commands are looked up only for its own pages. Nothing
// of this shell answers a page's command, so every reply is a failure:
// "Command NAME not allowed by ACL" or "Command NAME not found".
CommandReply answer_command(const config::AppContext& context, const url::Url& page,
                            std::string_view request_text);

}  // namespace tavelmir::platform
