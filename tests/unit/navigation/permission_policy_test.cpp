// Which page may use what: the decision for each (origin, kind, remembered answer).
#include "navigation/permission_policy.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavelmir::testing {
namespace {

using navigation::decide_permission;
using navigation::PermissionDecision;
using services::PermissionAnswer;
using services::PermissionAnswers;
using services::PermissionKind;

// Serves both as the service's origin passed to the policy and as the origin the remembered
// answers belong to. The rows for other origins differ from it in scheme, host or port.
constexpr std::string_view SERVICE = "https://tavelmir.example";

// One row is one call of decide_permission. `remembered` is stored under the service's origin
// whoever is asking, so a row can show that a kept answer does not help another origin.
struct Case {
  std::string_view name;
  std::optional<std::string_view> requesting_origin;  // none: the engine does not say
  PermissionKind kind;
  std::optional<PermissionAnswer> remembered;  // for the service's origin
  PermissionDecision expected;
};

// Origins must match as a whole: another port, http in place of https, a subdomain or a longer
// host that merely begins with the service's name each lead to Deny. A kind that is never asked
// for is checked even before an unknown origin gets a dialog, so geolocation without an origin is
// Deny and not AskUserThisTime.
constexpr Case CASES[] = {
    // The service asks once for each kind it may ask for; the answer then stands.
    {"notifications unanswered", SERVICE, PermissionKind::Notifications, std::nullopt,
     PermissionDecision::AskUser},
    {"notifications allowed", SERVICE, PermissionKind::Notifications, PermissionAnswer::Allow,
     PermissionDecision::Allow},
    {"notifications denied", SERVICE, PermissionKind::Notifications, PermissionAnswer::Deny,
     PermissionDecision::Deny},
    {"camera unanswered", SERVICE, PermissionKind::Camera, std::nullopt,
     PermissionDecision::AskUser},
    {"microphone allowed", SERVICE, PermissionKind::Microphone, PermissionAnswer::Allow,
     PermissionDecision::Allow},
    {"screen capture denied", SERVICE, PermissionKind::ScreenCapture, PermissionAnswer::Deny,
     PermissionDecision::Deny},
    {"clipboard read unanswered", SERVICE, PermissionKind::ClipboardRead, std::nullopt,
     PermissionDecision::AskUser},
    // Never asked for, whatever a file says.
    {"geolocation", SERVICE, PermissionKind::Geolocation, std::nullopt, PermissionDecision::Deny},
    {"geolocation with an answer in the file", SERVICE, PermissionKind::Geolocation,
     PermissionAnswer::Allow, PermissionDecision::Deny},
    {"an unknown kind", SERVICE, PermissionKind::Other, std::nullopt, PermissionDecision::Deny},
    // Every other origin is denied without a dialog, even with the service's answer kept.
    {"a subdomain", "https://media.tavelmir.example", PermissionKind::Camera,
     PermissionAnswer::Allow, PermissionDecision::Deny},
    {"the sign-in host", "https://accounts.google.com", PermissionKind::Notifications, std::nullopt,
     PermissionDecision::Deny},
    {"a frame of another site", "https://ads.example", PermissionKind::Microphone,
     PermissionAnswer::Allow, PermissionDecision::Deny},
    {"an opaque origin (the shell's own pages, data: frames)", "null",
     PermissionKind::Notifications, PermissionAnswer::Allow, PermissionDecision::Deny},
    {"the service's host over http", "http://tavelmir.example", PermissionKind::Camera,
     PermissionAnswer::Allow, PermissionDecision::Deny},
    {"the service's host on another port", "https://tavelmir.example:8443", PermissionKind::Camera,
     PermissionAnswer::Allow, PermissionDecision::Deny},
    {"the service's name as a prefix", "https://tavelmir.example.evil.test",
     PermissionKind::Notifications, PermissionAnswer::Allow, PermissionDecision::Deny},
    // An asker of unknown origin may be a frame of any site: the service's answer, whichever
    // it is, never decides for it; the user is asked each time.
    {"unknown origin, clipboard read allowed to the service", std::nullopt,
     PermissionKind::ClipboardRead, PermissionAnswer::Allow, PermissionDecision::AskUserThisTime},
    {"unknown origin, clipboard read denied to the service", std::nullopt,
     PermissionKind::ClipboardRead, PermissionAnswer::Deny, PermissionDecision::AskUserThisTime},
    {"unknown origin, clipboard read unanswered", std::nullopt, PermissionKind::ClipboardRead,
     std::nullopt, PermissionDecision::AskUserThisTime},
    {"unknown origin, notifications allowed to the service", std::nullopt,
     PermissionKind::Notifications, PermissionAnswer::Allow, PermissionDecision::AskUserThisTime},
    {"unknown origin, geolocation", std::nullopt, PermissionKind::Geolocation, std::nullopt,
     PermissionDecision::Deny},
    {"unknown origin, an unknown kind", std::nullopt, PermissionKind::Other, std::nullopt,
     PermissionDecision::Deny},
};

TEST(PermissionPolicy, DecidesEachRequestByOriginKindAndRememberedAnswer) {
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.name);
    PermissionAnswers remembered{std::string(SERVICE)};
    // Without a remembered answer the set stays empty but still belongs to the service. This
    // separates "not answered yet" from "answered for another origin", which has a test of its
    // own.
    if (c.remembered) remembered.remember(c.kind, *c.remembered);
    EXPECT_EQ(decide_permission(c.requesting_origin, SERVICE, c.kind, remembered), c.expected);
  }
}

// Here the asker is the service itself and only the owner of the answers differs. One allow and
// one deny are stored to show that both are passed over: each kind comes out as AskUser, neither
// granted nor refused by the old entry.
TEST(PermissionPolicy, AnswersKeptForAnotherOriginCountForNothing) {
  // The service moved: what was allowed to the old origin is asked again.
  PermissionAnswers old_service{"https://old.tavelmir.example"};
  old_service.remember(PermissionKind::Notifications, PermissionAnswer::Allow);
  old_service.remember(PermissionKind::Camera, PermissionAnswer::Deny);
  EXPECT_EQ(decide_permission(SERVICE, SERVICE, PermissionKind::Notifications, old_service),
            PermissionDecision::AskUser);
  EXPECT_EQ(decide_permission(SERVICE, SERVICE, PermissionKind::Camera, old_service),
            PermissionDecision::AskUser);
}

// Device names have no question of their own; the answers for camera and microphone decide. One
// allow is enough: camera denied with microphone allowed gives Allow, while two denials or no
// answers at all give Deny. The origin still comes first, so another or an unknown origin gets
// Deny even when both are allowed.
TEST(PermissionPolicy, DeviceNamesFollowTheCaptureAnswers) {
  struct DeviceCase {
    std::string_view name;
    std::optional<std::string_view> origin;
    std::optional<PermissionAnswer> camera;
    std::optional<PermissionAnswer> microphone;
    PermissionDecision expected;
  };
  const DeviceCase cases[] = {
      {"nothing answered yet", SERVICE, std::nullopt, std::nullopt, PermissionDecision::Deny},
      {"camera allowed", SERVICE, PermissionAnswer::Allow, std::nullopt, PermissionDecision::Allow},
      {"microphone allowed", SERVICE, PermissionAnswer::Deny, PermissionAnswer::Allow,
       PermissionDecision::Allow},
      {"both denied", SERVICE, PermissionAnswer::Deny, PermissionAnswer::Deny,
       PermissionDecision::Deny},
      {"another origin", "https://ads.example", PermissionAnswer::Allow, PermissionAnswer::Allow,
       PermissionDecision::Deny},
      {"an unknown origin", std::nullopt, PermissionAnswer::Allow, PermissionAnswer::Allow,
       PermissionDecision::Deny},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PermissionAnswers remembered{std::string(SERVICE)};
    // Each answer is stored only when the row has one, so "nothing answered yet" runs with an
    // empty set instead of two denials.
    if (c.camera) remembered.remember(PermissionKind::Camera, *c.camera);
    if (c.microphone) remembered.remember(PermissionKind::Microphone, *c.microphone);
    EXPECT_EQ(decide_permission(c.origin, SERVICE, PermissionKind::DeviceInfo, remembered),
              c.expected);
  }
}

// The name is whatever the caller passes, and the kind picks the words after "wants to", so a
// build with another product name gets the same sentences.
TEST(PermissionPolicy, TheQuestionNamesTheServiceAndWhatItWants) {
  EXPECT_EQ(navigation::permission_question("Tavelmir", PermissionKind::Microphone),
            "Tavelmir wants to use your microphone");
  EXPECT_EQ(navigation::permission_question("Acme Notes", PermissionKind::ScreenCapture),
            "Acme Notes wants to share your screen");
}

// UNKNOWN_ASKER takes the place of the service's name and becomes the subject of the sentence. The
// wording after it is the same as for the service, so the two questions differ only in who is said
// to ask.
TEST(PermissionPolicy, TheQuestionForAnUnknownAskerNamesNoOne) {
  EXPECT_EQ(
      navigation::permission_question(navigation::UNKNOWN_ASKER, PermissionKind::ClipboardRead),
      "A page in this window wants to read your clipboard");
}

TEST(PermissionPolicy, KindsAskedTogetherMakeOneSentence) {
  using K = PermissionKind;
  // Kinds appear in the order asked, and a repeated one is named once: microphone, camera,
  // microphone gives "your microphone and camera". Camera and microphone share one "use your", so
  // four kinds become three phrases in the last row, joined by a comma and a final "and". Screen
  // capture has a verb of its own and does not merge with the microphone.
  const std::pair<std::vector<K>, std::string_view> cases[] = {
      {{K::Camera, K::Microphone}, "Tavelmir wants to use your camera and microphone"},
      {{K::Microphone, K::Camera, K::Microphone},
       "Tavelmir wants to use your microphone and camera"},
      {{K::ScreenCapture, K::Microphone},
       "Tavelmir wants to share your screen and use your microphone"},
      {{K::Notifications, K::Camera, K::Microphone, K::ClipboardRead},
       "Tavelmir wants to show you notifications, use your camera and microphone and read your "
       "clipboard"},
  };
  for (const auto& [kinds, expected] : cases) {
    EXPECT_EQ(navigation::permission_question("Tavelmir", kinds), expected);
  }
}

}  // namespace
}  // namespace tavelmir::testing
