#include "services/permission_answers.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>

#include "services/window_state_file.h"

namespace tavelmir::services {
namespace {

constexpr std::array<std::string_view, KNOWN_PERMISSION_KINDS> KIND_NAMES = {
    "notifications", "camera", "microphone", "screen-capture", "clipboard-read", "geolocation"};
constexpr int FILE_VERSION = 1;

std::size_t index_of(PermissionKind kind) { return static_cast<std::size_t>(kind); }
bool kept(PermissionKind kind) { return index_of(kind) < KNOWN_PERMISSION_KINDS; }

// The file's first bytes, one over the limit at most: enough to know it is too large.
std::string read_start(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string text;
  text.resize(MAX_PERMISSIONS_FILE_BYTES + 1);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(in ? text.size() : static_cast<std::size_t>(in.gcount()));
  return text;
}

std::string utf8_text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

Status remove_old(const std::filesystem::path& old_file) {
  std::error_code error;
  std::filesystem::remove(old_file, error);
  if (error) return fail("cannot remove " + utf8_text(old_file) + ": " + error.message());
  return {};
}

std::optional<PermissionAnswer> answer_named(std::string_view name) {
  if (name == "allow") return PermissionAnswer::Allow;
  if (name == "deny") return PermissionAnswer::Deny;
  return std::nullopt;
}

}  // namespace

std::string_view permission_kind_name(PermissionKind kind) {
  if (kind == PermissionKind::DeviceInfo) return "device-info";
  if (!kept(kind)) return "other";
  return KIND_NAMES[index_of(kind)];
}

std::optional<PermissionKind> permission_kind_named(std::string_view name) {
  for (std::size_t i = 0; i < KIND_NAMES.size(); ++i) {
    if (KIND_NAMES[i] == name) return static_cast<PermissionKind>(i);
  }
  return std::nullopt;
}

std::optional<PermissionAnswer> PermissionAnswers::answer(PermissionKind kind) const {
  if (!kept(kind)) return std::nullopt;
  return answers_[index_of(kind)];
}

void PermissionAnswers::remember(PermissionKind kind, PermissionAnswer answer) {
  if (!kept(kind)) return;
  answers_[index_of(kind)] = answer;
}

bool PermissionAnswers::empty() const {
  for (const auto& answer : answers_) {
    if (answer) return false;
  }
  return true;
}

std::string serialize_permission_answers(const PermissionAnswers& answers) {
  nlohmann::ordered_json file = nlohmann::ordered_json::object();
  file["version"] = FILE_VERSION;
  file["origin"] = answers.origin();
  nlohmann::ordered_json& kinds = file["answers"] = nlohmann::ordered_json::object();
  for (std::size_t i = 0; i < KNOWN_PERMISSION_KINDS; ++i) {
    const auto kind = static_cast<PermissionKind>(i);
    if (const auto answer = answers.answer(kind)) {
      kinds[std::string(permission_kind_name(kind))] =
          *answer == PermissionAnswer::Allow ? "allow" : "deny";
    }
  }
  // An origin is ASCII when the URL library made it; anything else is replaced, not thrown.
  return file.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

Result<PermissionAnswers> parse_permission_answers(std::string_view text, std::string_view origin) {
  if (text.size() > MAX_PERMISSIONS_FILE_BYTES) return fail("the permissions file is too large");
  const auto file = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!file.is_object()) return fail("the permissions file is not a JSON object");

  const auto version = file.find("version");
  if (version == file.end() || !version->is_number_integer() ||
      version->get<std::int64_t>() != FILE_VERSION) {
    return fail("the permissions file has no version this shell reads");
  }
  const auto named_origin = file.find("origin");
  if (named_origin == file.end() || !named_origin->is_string() ||
      named_origin->get_ref<const std::string&>() != origin) {
    return fail("the permissions file holds the answers of another origin");
  }
  const auto kinds = file.find("answers");
  if (kinds == file.end() || !kinds->is_object()) {
    return fail("the permissions file has no answers object");
  }

  PermissionAnswers answers{std::string(origin)};
  for (const auto& [name, value] : kinds->items()) {
    const auto answer =
        value.is_string() ? answer_named(value.get_ref<const std::string&>()) : std::nullopt;
    if (!answer) return fail("the permissions file has an answer that is not allow or deny");
    if (const auto kind = permission_kind_named(name)) answers.remember(*kind, *answer);
  }
  return answers;
}

PermissionAnswers load_permission_answers(const std::filesystem::path& file,
                                          std::string_view origin) {
  if (auto parsed = parse_permission_answers(read_start(file), origin)) return std::move(*parsed);
  return PermissionAnswers{std::string(origin)};
}

Status move_permission_answers(const std::filesystem::path& old_file,
                               const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(old_file, error)) return {};
  if (std::filesystem::equivalent(old_file, file, error)) return {};
  if (!std::filesystem::exists(file, error)) {
    if (error) return fail("cannot use " + utf8_text(file) + ": " + error.message());
    // Moved as it is: whether it holds anything the shell reads is decided when it is read.
    auto moved = replace_file(file.parent_path(), utf8_text(file.filename()), read_start(old_file),
                              FileAccess::OwnerOnly);
    if (!moved) return moved;
  }
  return remove_old(old_file);
}

}  // namespace tavelmir::services
