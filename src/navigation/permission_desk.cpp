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
  std::vector<PermissionKind> to_ask;
  for (const auto kind : request.kinds) {
    switch (decide_permission(request.origin, service_origin_, kind, answers_)) {
      case PermissionDecision::Allow:
        break;
      case PermissionDecision::Deny:
        return reply.answer(false);
      case PermissionDecision::AskUser:
        if (contains(dismissed_, kind)) return reply.answer(false);
        if (!contains(to_ask, kind)) to_ask.push_back(kind);
        break;
    }
  }
  if (request.kinds.empty()) return reply.answer(false);
  if (to_ask.empty()) return reply.answer(true);
  if (asking_) {
    waiting_.push_back({window, request, std::move(reply)});
    return;
  }
  ask(window, std::move(to_ask), std::move(reply));
}

void PermissionDesk::ask(const platform::Window& window, std::vector<PermissionKind> kinds,
                         platform::PermissionReply reply) {
  platform::Question question{
      .title = service_name_,
      .text = permission_question(service_name_, kinds),
      .detail = detail_text(file_),
      .yes_label = "Allow",
      .no_label = "Don't allow",
  };
  asking_ = true;
  auto shown = window.ask(question, [weak = weak_from_this(), kinds, reply](QuestionAnswer answer) {
    if (auto desk = weak.lock()) desk->answered(kinds, reply, answer);
  });
  if (!shown) {
    // No dialog, no answer: denied this time, asked again on the next request.
    asking_ = false;
    reply.answer(false);
    decide_waiting();
  }
}

void PermissionDesk::answered(const std::vector<PermissionKind>& kinds,
                              const platform::PermissionReply& reply, QuestionAnswer answer) {
  asking_ = false;
  if (answer == QuestionAnswer::Dismissed) {
    dismissed_.insert(dismissed_.end(), kinds.begin(), kinds.end());
  } else {
    const auto kept = answer == QuestionAnswer::Yes ? services::PermissionAnswer::Allow
                                                    : services::PermissionAnswer::Deny;
    for (const auto kind : kinds) answers_.remember(kind, kept);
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
