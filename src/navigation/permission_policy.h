// Which page may use what: the answer to each permission request an engine raises.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "services/permission_answers.h"

namespace tavelmir::navigation {

enum class PermissionDecision : std::uint8_t { Allow, Deny, AskUser };

// The kinds the service may ask the user for: notifications, camera, microphone, screen
// capture and clipboard read. Geolocation and unknown kinds are never asked for.
bool service_may_ask(services::PermissionKind kind);

// The decision for a request of `kind` from a document of `requesting_origin` (an origin's
// serialisation, "null" for opaque ones). Only the service's own origin, exactly, may ask:
// its subdomains, other frames' origins, the sign-in host and the shell's own pages are
// other origins and are denied without a dialog. The user's remembered answer stands; with
// none, the user is asked. Answers kept for another origin count for nothing. The names of
// the cameras and microphones (`DeviceInfo`) are never asked for: the service sees them once
// the user has let it use a camera or a microphone.
PermissionDecision decide_permission(std::string_view requesting_origin,
                                     std::string_view service_origin, services::PermissionKind kind,
                                     const services::PermissionAnswers& remembered);

// The dialog's question, naming the service: "Tavelmir wants to use your microphone".
std::string permission_question(std::string_view service_name, services::PermissionKind kind);
// One question for kinds asked at once: "Tavelmir wants to use your camera and microphone".
std::string permission_question(std::string_view service_name,
                                std::span<const services::PermissionKind> kinds);

}  // namespace tavelmir::navigation
