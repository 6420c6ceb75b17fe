// What a page may ask the user for, and the answers the user gave, kept in one small file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/types.h"
#include "util/result.h"

namespace tavelmir::services {

// The kinds of request the engines raise (platform/types.h). The first six are the ones a
// user's answer is kept for; `DeviceInfo` and `Other` are never remembered and never written.
using PermissionKind = platform::PermissionKind;
inline constexpr std::size_t KNOWN_PERMISSION_KINDS = 6;  // Notifications .. Geolocation

// The kind's name in the file: "notifications", "camera", "microphone", "screen-capture",
// "clipboard-read", "geolocation"; "device-info" and "other" for the kinds never kept.
std::string_view permission_kind_name(PermissionKind kind);
// The known kind of that name; nullopt for "other" and every name the shell does not know.
std::optional<PermissionKind> permission_kind_named(std::string_view name);

enum class PermissionAnswer : std::uint8_t { Allow, Deny };

// The user's answers to one origin's requests, at most one for each known kind.
class PermissionAnswers {
 public:
  explicit PermissionAnswers(std::string origin) : origin_(std::move(origin)) {}

  const std::string& origin() const noexcept { return origin_; }
  std::optional<PermissionAnswer> answer(PermissionKind kind) const;
  // Keeps the answer in place of an earlier one; `DeviceInfo` and `Other` are not kept.
  void remember(PermissionKind kind, PermissionAnswer answer);
  bool empty() const;

  friend bool operator==(const PermissionAnswers&, const PermissionAnswers&) = default;

 private:
  std::string origin_;
  std::array<std::optional<PermissionAnswer>, KNOWN_PERMISSION_KINDS> answers_{};
};

inline constexpr std::string_view PERMISSIONS_FILE_NAME = "permissions.json";
// The shell writes a few hundred bytes; a larger file is damaged.
inline constexpr std::size_t MAX_PERMISSIONS_FILE_BYTES = 64 * 1024;

// The file's text: {"version": 1, "origin": ..., "answers": {kind: "allow" | "deny"}},
// the kinds in their enum order.
std::string serialize_permission_answers(const PermissionAnswers& answers);

// The answers the text holds for `origin`. A text that is not exactly the file's shape
// (not JSON, too large, another version, another origin, a value that is not "allow" or
// "deny") fails as a whole: the user is asked again rather than anything being granted on
// a guess. Kinds the shell does not know are skipped, so a newer shell's file still
// gives its known answers.
Result<PermissionAnswers> parse_permission_answers(std::string_view text, std::string_view origin);

// The answers in the file for `origin`; none when it is missing, unreadable or damaged.
PermissionAnswers load_permission_answers(const std::filesystem::path& file,
                                          std::string_view origin);

// Moves the answers a file kept elsewhere (older shells kept them in the web view's profile
// folder) to `file`, written readable by the user alone. When `file` exists already it
// wins and the old file is only removed. The old file goes only once its content is safely
// in `file`, so a failure loses nothing: the next start tries again. Nothing to move is
// no failure.
Status move_permission_answers(const std::filesystem::path& old_file,
                               const std::filesystem::path& file);

}  // namespace tavelmir::services
