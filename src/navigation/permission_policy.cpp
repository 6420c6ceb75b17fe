#include "navigation/permission_policy.h"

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
    case PermissionKind::Other:
      return false;
  }
  return false;
}

PermissionDecision decide_permission(std::string_view requesting_origin,
                                     std::string_view service_origin, PermissionKind kind,
                                     const services::PermissionAnswers& remembered) {
  // An opaque origin serialises as "null" and never equals the service's.
  if (requesting_origin != service_origin || !service_may_ask(kind)) {
    return PermissionDecision::Deny;
  }
  if (remembered.origin() == service_origin) {
    if (const auto answer = remembered.answer(kind)) {
      return *answer == PermissionAnswer::Allow ? PermissionDecision::Allow
                                                : PermissionDecision::Deny;
    }
  }
  return PermissionDecision::AskUser;
}

std::string permission_question(std::string_view service_name, PermissionKind kind) {
  std::string_view wants;
  switch (kind) {
    case PermissionKind::Notifications:
      wants = " wants to show you notifications";
      break;
    case PermissionKind::Camera:
      wants = " wants to use your camera";
      break;
    case PermissionKind::Microphone:
      wants = " wants to use your microphone";
      break;
    case PermissionKind::ScreenCapture:
      wants = " wants to share your screen";
      break;
    case PermissionKind::ClipboardRead:
      wants = " wants to read your clipboard";
      break;
    case PermissionKind::Geolocation:
      wants = " wants to know your location";
      break;
    case PermissionKind::Other:
      wants = " wants to use a feature of your device";
      break;
  }
  std::string question(service_name);
  question += wants;
  return question;
}

}  // namespace tavelmir::navigation
