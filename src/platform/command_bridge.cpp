#include "platform/command_bridge.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/asset_scheme.h"

namespace tavelmir::platform {
namespace {

using json = nlohmann::json;

// Reads a request without building its arguments: only the top-level "command" string
// is kept, and the nesting is bounded before the parser goes deeper.
class RequestReader final : public nlohmann::json_sax<json> {
 public:
  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t) override { return value(); }
  bool number_unsigned(number_unsigned_t) override { return value(); }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool binary(binary_t&) override { return false; }
  bool string(string_t& text) override {
    if (depth_ == 1 && at_command_) {
      if (command_) return false;  // a second "command": which one the page meant is unclear
      command_ = std::move(text);
      at_command_ = false;
      return true;
    }
    return value();
  }
  bool start_object(std::size_t) override { return open(true); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(false); }
  bool end_array() override { return close(); }
  bool key(string_t& name) override {
    if (depth_ == 1) at_command_ = name == "command";
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

  const std::optional<std::string>& command() const { return command_; }

 private:
  // A value that is not a string where the command's name belongs makes the request fail.
  bool value() {
    if (depth_ == 0) return false;  // the request is not an object
    if (depth_ == 1 && at_command_) return false;
    return true;
  }
  bool open(bool object) {
    if (depth_ == 0) {
      if (!object) return false;  // the request is an object
    } else if (!value()) {
      return false;
    }
    ++depth_;
    at_command_ = false;
    return depth_ <= MAX_COMMAND_REQUEST_DEPTH;
  }
  bool close() {
    --depth_;
    at_command_ = false;
    return true;
  }

  std::size_t depth_ = 0;
  bool at_command_ = false;
  std::optional<std::string> command_;
};

CommandReply refused(std::string_view command) {
  return {false, "Command " + std::string(command) + " not allowed by ACL"};
}

CommandReply not_found(std::string_view command) {
  return {false, "Command " + std::string(command) + " not found"};
}

bool contains(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool grants(const config::PermissionSet& permissions, std::string_view command) {
  return contains(permissions.allowed_commands, command) &&
         !contains(permissions.denied_commands, command);
}

}  // namespace

std::optional<CommandRequest> decode_command_request(std::string_view text) {
  if (text.size() > MAX_COMMAND_REQUEST_BYTES) return std::nullopt;
  RequestReader reader;
  const bool read = json::sax_parse(text.begin(), text.end(), &reader, json::input_format_t::json,
                                    /*strict=*/true);
  if (!read || !reader.command()) return std::nullopt;
  return CommandRequest{*reader.command()};
}

bool names_facility_command(std::string_view command) {
  return command.find('|') != std::string_view::npos;
}

bool is_own_page(const config::AppContext& context, const url::Url& page) {
  if (page.scheme() == INTERNAL_ASSET_SCHEME) return true;
  const url::Url& front_end = context.config.frontend_dist;
  return page.scheme() == front_end.scheme() && page.has_host() &&
         page.hostname() == front_end.hostname() && page.port() == front_end.port();
}

CommandReply answer_command(const config::AppContext& context, const url::Url& page,
                            std::string_view request_text) {
  const auto request = decode_command_request(request_text);
  if (!request) return {false, std::string(INVALID_REQUEST_TEXT)};
  const std::string& name = request->command;
  if (names_facility_command(name)) {
    if (!grants(context.permissions, name)) return refused(name);
    return not_found(name);  // no facility of this shell takes commands from pages
  }
  if (!is_own_page(context, page)) return refused(name);
  return not_found(name);  // the shell's own command table is empty
}

}  // namespace tavelmir::platform
