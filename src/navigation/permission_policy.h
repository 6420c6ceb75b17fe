// Which page may use what: the answer to each permission request an engine raises.
#pragma once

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
// none, the user is asked. Answers kept for another origin count for nothing.
PermissionDecision decide_permission(std::string_view requesting_origin,
                                     std::string_view service_origin, services::PermissionKind kind,
                                     const services::PermissionAnswers& remembered);

// The dialog's question, naming the service: "Tavelmir wants to use your microphone".
std::string permission_question(std::string_view service_name, services::PermissionKind kind);

}  // namespace tavelmir::navigation
