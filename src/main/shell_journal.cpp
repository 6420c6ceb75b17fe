#include "main/shell_journal.h"

#include <cstdio>
#include <utility>
#include <variant>

#include "services/log_folder.h"

namespace tavelmir::shell {
namespace {

std::shared_ptr<services::ShellLog> open_log(std::string_view identifier) {
  auto log = std::make_shared<services::ShellLog>();
  const auto folder = services::log_folder(identifier);
  if (!folder) return log;
  auto opened = services::ShellLog::open(*folder);
  if (!opened) {
    std::fprintf(stderr, "tavelmir: no log is kept: %s\n", opened.error().message.c_str());
    return log;
  }
  *log = std::move(*opened);
  return log;
}

}  // namespace

ShellJournal::ShellJournal(const config::AppContext& context)
    : identifier_(context.config.identifier),
      name_(context.config.display_name),
      version_(context.config.version) {}

services::ShellLog& ShellJournal::log() {
  if (!log_) log_ = open_log(identifier_);
  return *log_;
}

void ShellJournal::started(const platform::App& app) {
  std::string line = "start " + name_ + " " + version_;
  const std::string engine = app.engine_version();
  if (!engine.empty()) line += " on " + engine;
  log().write(line);
}

void ShellJournal::follow(const platform::App& app) {
  const auto main = app.get_window("main");
  if (!main) return;
  log();
  main->on_event([log = log_](const platform::WindowEvent& event) {
    const auto* incident = std::get_if<platform::PageIncident>(&event);
    if (incident == nullptr) return;
    std::string line = incident->what;
    if (!incident->url.empty()) line += " at " + services::log_url(incident->url);
    log->write(line);
  });
}

void ShellJournal::ended(int status) { log().write("exit " + std::to_string(status)); }

void ShellJournal::failed(std::string_view why) { log().write("stopped: " + std::string(why)); }

}  // namespace tavelmir::shell
