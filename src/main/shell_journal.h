// The running instance's side of the shell's log (services/shell_log.h): its start and its
// end, a start that failed, and what the main window's page went through.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "config/app_context.h"
#include "platform/app.h"
#include "services/shell_log.h"

namespace tavelmir::shell {

class ShellJournal {
 public:
  // The log of the application `context` describes, in its folder (services/log_folder.h),
  // opened at the start or the failure, so a launch that hands over never touches it; one
  // that cannot be opened writes nothing, with a line on standard error.
  explicit ShellJournal(const config::AppContext& context);

  // The start, with the shell's and the engine's versions.
  void started(const platform::App& app);
  // Writes the main window's page incidents from now on (from the start-up hook, which
  // makes the window).
  void follow(const platform::App& app);
  void ended(int status);
  void failed(std::string_view why);

 private:
  services::ShellLog& log();

  std::string identifier_;
  std::string name_;
  std::string version_;
  std::shared_ptr<services::ShellLog> log_;  // once opened; shared with the window's handler
};

}  // namespace tavelmir::shell
