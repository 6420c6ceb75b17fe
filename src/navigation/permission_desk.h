// The pages' permission requests in one window: decided by the permission policy, the user
// asked once per kind in a dialog, the answers kept in a file for the next start. A request
// whose asker the engine does not name is asked for each time and its answer is not kept.
#pragma once

#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/app.h"
#include "services/permission_answers.h"

namespace tavelmir::navigation {

class PermissionDesk : public std::enable_shared_from_this<PermissionDesk> {
 public:
  // `file`: where the answers are kept, read here once; none keeps them for this run only.
  // The file is written readable by the user alone.
  PermissionDesk(std::string service_origin, std::string service_name,
                 std::optional<std::filesystem::path> file);

  // Answers at once when the policy or a kept answer decides; otherwise asks the user in the
  // window and answers then. One dialog at a time: requests that come while it is open wait
  // for its answer and are decided again after it, so a kind is asked for once. A dialog
  // dismissed without an answer denies the request and its kinds for the rest of the run,
  // and keeps nothing. A request of unknown origin is asked for again each time, and neither
  // its answer nor its dismissal counts for any other request. Event-loop thread.
  void handle(const platform::Window& window, const platform::PermissionRequest& request,
              platform::PermissionReply reply);

  // The service's kept notification answer, for pages to know from the start.
  platform::NotificationPermissions notification_permissions() const;

 private:
  struct Waiting {
    platform::Window window;
    platform::PermissionRequest request;
    platform::PermissionReply reply;
  };
  // What one dialog asks for; `keep`: the answer stands for later requests of the service.
  struct Asked {
    std::vector<platform::PermissionKind> kinds;
    bool keep = true;
  };
  void ask(const platform::Window& window, Asked asked, platform::PermissionReply reply);
  void answered(const Asked& asked, const platform::PermissionReply& reply,
                platform::QuestionAnswer answer);
  void decide_waiting();
  void keep_answers() const;

  std::string service_origin_;
  std::string service_name_;
  std::optional<std::filesystem::path> file_;
  services::PermissionAnswers answers_;
  std::vector<platform::PermissionKind> dismissed_;  // not asked again in this run
  bool asking_ = false;
  std::deque<Waiting> waiting_;
};

}  // namespace tavelmir::navigation
