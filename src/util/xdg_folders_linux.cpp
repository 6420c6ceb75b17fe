#include "util/xdg_folders_linux.h"

#include <cstdlib>

namespace tavelmir::util {
namespace {

bool is_absolute(const char* path) { return path != nullptr && path[0] == '/'; }

struct Rule {
  const char* variable;
  const char* under_home;  // null: no fallback
};

Rule rule_of(XdgFolder folder) {
  switch (folder) {
    case XdgFolder::Config:
      return {"XDG_CONFIG_HOME", "/.config"};
    case XdgFolder::Cache:
      return {"XDG_CACHE_HOME", "/.cache"};
    case XdgFolder::Data:
      return {"XDG_DATA_HOME", "/.local/share"};
    case XdgFolder::Runtime:
      return {"XDG_RUNTIME_DIR", nullptr};
  }
  return {"", nullptr};
}

}  // namespace

std::optional<std::string> xdg_folder(XdgFolder folder, const char* variable, const char* home) {
  if (is_absolute(variable)) return std::string(variable);
  const Rule rule = rule_of(folder);
  if (rule.under_home != nullptr && is_absolute(home)) return std::string(home) + rule.under_home;
  return std::nullopt;
}

std::optional<std::string> xdg_folder(XdgFolder folder) {
  return xdg_folder(folder, std::getenv(rule_of(folder).variable), std::getenv("HOME"));
}

}  // namespace tavelmir::util
