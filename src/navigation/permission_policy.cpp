#include "navigation/permission_policy.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace tavelmir::navigation {

using services::PermissionAnswer;
using services::PermissionKind;

bool service_may_ask(PermissionKind kind) {
  switch (kind) {
    case PermissionKind::Notifications:
    case PermissionKind::Camera:
    case PermissionKind::Microphone:
    case PermissionKind::ScreenCapture:
    case PermissionKind::ClipboardRead:
      return true;
    case PermissionKind::Geolocation:
    case PermissionKind::DeviceInfo:
    case PermissionKind::Other:
      return false;
  }
  return false;
}

PermissionDecision decide_permission(std::optional<std::string_view> requesting_origin,
                                     std::string_view service_origin, PermissionKind kind,
                                     const services::PermissionAnswers& remembered) {
  if (!requesting_origin) {
    // The device names follow a capture answer, which only the service's pages may use.
    if (kind == PermissionKind::DeviceInfo || !service_may_ask(kind)) {
      return PermissionDecision::Deny;
    }
    return PermissionDecision::AskUserThisTime;
  }
  // An opaque origin serialises as "null" and never equals the service's.
  if (*requesting_origin != service_origin) return PermissionDecision::Deny;
  const bool answers_are_the_services = remembered.origin() == service_origin;
  if (kind == PermissionKind::DeviceInfo) {
    const bool may_capture =
        answers_are_the_services &&
        (remembered.answer(PermissionKind::Camera) == PermissionAnswer::Allow ||
         remembered.answer(PermissionKind::Microphone) == PermissionAnswer::Allow);
    return may_capture ? PermissionDecision::Allow : PermissionDecision::Deny;
  }
  if (!service_may_ask(kind)) return PermissionDecision::Deny;
  if (answers_are_the_services) {
    if (const auto answer = remembered.answer(kind)) {
      return *answer == PermissionAnswer::Allow ? PermissionDecision::Allow
                                                : PermissionDecision::Deny;
    }
  }
  return PermissionDecision::AskUser;
}

namespace {

// What the service wants, after "wants to": "use your camera", "show you notifications".
struct Wish {
  std::string_view verb;    // "use your"
  std::string_view object;  // "camera"
};

Wish wish_of(PermissionKind kind) {
  switch (kind) {
    case PermissionKind::Notifications:
      return {"show you", "notifications"};
    case PermissionKind::Camera:
      return {"use your", "camera"};
    case PermissionKind::Microphone:
      return {"use your", "microphone"};
    case PermissionKind::ScreenCapture:
      return {"share your", "screen"};
    case PermissionKind::ClipboardRead:
      return {"read your", "clipboard"};
    case PermissionKind::Geolocation:
      return {"know your", "location"};
    case PermissionKind::DeviceInfo:
      return {"see the names of your", "cameras and microphones"};
    case PermissionKind::Other:
      break;
  }
  return {"use a", "feature of your device"};
}

// "a", "a and b", "a, b and c".
std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += i + 1 == parts.size() ? " and " : ", ";
    text += parts[i];
  }
  return text;
}

}  // namespace

std::string permission_question(std::string_view asker, PermissionKind kind) {
  return permission_question(asker, std::span<const PermissionKind>(&kind, 1));
}

std::string permission_question(std::string_view asker, std::span<const PermissionKind> kinds) {
  // Wishes with the same verb share it: "use your camera and microphone".
  std::vector<std::pair<std::string_view, std::vector<std::string>>> by_verb;
  for (const auto kind : kinds) {
    const Wish wish = wish_of(kind);
    auto same = std::find_if(by_verb.begin(), by_verb.end(),
                             [&wish](const auto& entry) { return entry.first == wish.verb; });
    if (same == by_verb.end()) same = by_verb.insert(by_verb.end(), {wish.verb, {}});
    const std::string object(wish.object);
    if (std::find(same->second.begin(), same->second.end(), object) == same->second.end()) {
      same->second.push_back(object);
    }
  }
  std::vector<std::string> wishes;
  for (const auto& [verb, objects] : by_verb) {
    wishes.push_back(std::string(verb) + " " + joined(objects));
  }
  std::string question(asker);
  question += " wants to ";
  question += joined(wishes);
  return question;
}

}  // namespace tavelmir::navigation
