#include "navigation/permission_desk.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "navigation/permission_policy.h"
#include "services/window_state_file.h"

namespace tavelmir::navigation {
namespace {

using platform::PermissionKind;
using platform::QuestionAnswer;

bool contains(const std::vector<PermissionKind>& kinds, PermissionKind kind) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// A path's UTF-8 text; path::string() may throw on Windows for names outside the code page.
std::string utf8_text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

std::string detail_text(const std::optional<std::filesystem::path>& file) {
  if (!file) return "Your answer counts until the app is closed.";
  return "Your answer is remembered. To be asked again, delete the file " + utf8_text(*file) + ".";
}

// The asker may be a frame of another site shown inside the service's page: the question
// names no one, and says the answer is not remembered.
constexpr std::string_view UNKNOWN_ASKER_DETAIL =
    "It may be a page of another site shown inside this window. Your answer counts for this "
    "request only.";

}  // namespace

PermissionDesk::PermissionDesk(std::string service_origin, std::string service_name,
                               std::optional<std::filesystem::path> file)
    : service_origin_(std::move(service_origin)),
      service_name_(std::move(service_name)),
      file_(std::move(file)),
      answers_(file_ ? services::load_permission_answers(*file_, service_origin_)
                     : services::PermissionAnswers(service_origin_)) {}

void PermissionDesk::handle(const platform::Window& window,
                            const platform::PermissionRequest& request,
                            platform::PermissionReply reply) {
  if (request.kinds.empty()) return reply.answer(false);
  const auto origin = request.origin ? std::optional<std::string_view>(*request.origin)
                                     : std::optional<std::string_view>();
  Asked to_ask;
  for (const auto kind : request.kinds) {
    switch (decide_permission(origin, service_origin_, kind, answers_)) {
      case PermissionDecision::Allow:
        break;
      case PermissionDecision::Deny:
        return reply.answer(false);
      case PermissionDecision::AskUser:
        if (contains(dismissed_, kind)) return reply.answer(false);
        if (!contains(to_ask.kinds, kind)) to_ask.kinds.push_back(kind);
        break;
      case PermissionDecision::AskUserThisTime:
        to_ask.keep = false;
        if (!contains(to_ask.kinds, kind)) to_ask.kinds.push_back(kind);
        break;
    }
  }
  if (to_ask.kinds.empty()) return reply.answer(true);
  if (asking_) {
    waiting_.push_back({window, request, std::move(reply)});
    return;
  }
  ask(window, std::move(to_ask), std::move(reply));
}

void PermissionDesk::ask(const platform::Window& window, Asked asked,
                         platform::PermissionReply reply) {
  platform::Question question{
      // The app's name, as on all of its windows: it says whose dialog this is, not who asks.
      .title = service_name_,
      .text = permission_question(asked.keep ? std::string_view(service_name_) : UNKNOWN_ASKER,
                                  asked.kinds),
      .detail = asked.keep ? detail_text(file_) : std::string(UNKNOWN_ASKER_DETAIL),
      .yes_label = "Allow",
      .no_label = "Don't allow",
  };
  asking_ = true;
  auto shown = window.ask(question, [weak = weak_from_this(), asked, reply](QuestionAnswer answer) {
    if (auto desk = weak.lock()) desk->answered(asked, reply, answer);
  });
  if (!shown) {
    // No dialog, no answer: denied this time, asked again on the next request.
    asking_ = false;
    reply.answer(false);
    decide_waiting();
  }
}

void PermissionDesk::answered(const Asked& asked, const platform::PermissionReply& reply,
                              QuestionAnswer answer) {
  asking_ = false;
  if (!asked.keep) {
    // Nothing of it stands for the next request: that one may come from someone else.
  } else if (answer == QuestionAnswer::Dismissed) {
    dismissed_.insert(dismissed_.end(), asked.kinds.begin(), asked.kinds.end());
  } else {
    const auto kept = answer == QuestionAnswer::Yes ? services::PermissionAnswer::Allow
                                                    : services::PermissionAnswer::Deny;
    for (const auto kind : asked.kinds) answers_.remember(kind, kept);
    keep_answers();
  }
  reply.answer(answer == QuestionAnswer::Yes);
  decide_waiting();
}

void PermissionDesk::decide_waiting() {
  // Each is decided again with the new answer; one that still needs the user opens the next
  // dialog, and the rest wait for that one.
  std::deque<Waiting> waiting;
  waiting.swap(waiting_);
  while (!waiting.empty()) {
    Waiting next = std::move(waiting.front());
    waiting.pop_front();
    handle(next.window, next.request, std::move(next.reply));
  }
}

void PermissionDesk::keep_answers() const {
  if (!file_) return;
  const auto saved = services::replace_file(file_->parent_path(), utf8_text(file_->filename()),
                                            services::serialize_permission_answers(answers_),
                                            services::FileAccess::OwnerOnly);
  if (!saved) {
    // The answer still holds for this run; the user is asked again after the next start.
    const std::string line =
        "tavelmir: cannot keep the permission answers: " + saved.error().message + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
}

platform::NotificationPermissions PermissionDesk::notification_permissions() const {
  platform::NotificationPermissions known;
  if (const auto answer = answers_.answer(PermissionKind::Notifications)) {
    auto& list = *answer == services::PermissionAnswer::Allow ? known.allowed : known.denied;
    list.push_back(service_origin_);
  }
  return known;
}

}  // namespace tavelmir::navigation
