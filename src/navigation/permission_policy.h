// Which page may use what: the answer to each permission request an engine raises.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "services/permission_answers.h"

namespace tavelmir::navigation {

// `AskUserThisTime`: the user is asked for this request alone, in a question that names no
// one, and the answer is never kept.
enum class PermissionDecision : std::uint8_t { Allow, Deny, AskUser, AskUserThisTime };

// The kinds the service may ask the user for: notifications, camera, microphone, screen
// capture and clipboard read. Geolocation and unknown kinds are never asked for.
bool service_may_ask(services::PermissionKind kind);

// The decision for a request of `kind` from a document of `requesting_origin` (an origin's
// serialisation, "null" for opaque ones; none when the engine does not say who asks). A
// requester of unknown origin may be a frame of any site: it never gets an answer kept for
// the service, and a kind the service may ask for is asked for each time. Of known origins
// only the service's own origin, exactly, may ask:
// its subdomains, other frames' origins, the sign-in host and the shell's own pages are
// other origins and are denied without a dialog. The user's remembered answer stands; with
// none, the user is asked. Answers kept for another origin count for nothing. The names of
// the cameras and microphones (`DeviceInfo`) are never asked for: the service sees them once
// the user has let it use a camera or a microphone.
PermissionDecision decide_permission(std::optional<std::string_view> requesting_origin,
                                     std::string_view service_origin, services::PermissionKind kind,
                                     const services::PermissionAnswers& remembered);

// The dialog's question, naming who asks: "Tavelmir wants to use your microphone".
std::string permission_question(std::string_view asker, services::PermissionKind kind);
// One question for kinds asked at once: "Tavelmir wants to use your camera and microphone".
std::string permission_question(std::string_view asker,
                                std::span<const services::PermissionKind> kinds);

// Who asks when the engine does not say: any page in the window, the service's or a frame
// of another site inside it.
inline constexpr std::string_view UNKNOWN_ASKER = "A page in this window";

}  // namespace tavelmir::navigation
