#include "util/xdg_folders_linux.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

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
    case XdgFolder::State:
      return {"XDG_STATE_HOME", "/.local/state"};
    case XdgFolder::Runtime:
      return {"XDG_RUNTIME_DIR", nullptr};
  }
  return {"", nullptr};
}

bool is_folder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The value of an XDG_DOWNLOAD_DIR="..." line, unescaped; none for any other line.
std::optional<std::string> download_line_value(std::string_view line) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  static constexpr std::string_view KEY = "XDG_DOWNLOAD_DIR=\"";
  if (!line.starts_with(KEY)) return std::nullopt;
  line.remove_prefix(KEY.size());
  std::string value;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') return value;
    if (line[i] == '\\' && i + 1 < line.size()) ++i;
    value.push_back(line[i]);
  }
  return std::nullopt;  // no closing quote
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::optional<std::string> user_download_folder(const char* variable, std::string_view user_dirs,
                                                const char* home) {
  if (is_absolute(variable)) return std::string(variable);
  std::optional<std::string> value;
  // The last line for the key counts, as when the file is sourced by a shell.
  while (!user_dirs.empty()) {
    const std::size_t end = user_dirs.find('\n');
    if (auto found = download_line_value(user_dirs.substr(0, end))) value = std::move(found);
    user_dirs.remove_prefix(end == std::string_view::npos ? user_dirs.size() : end + 1);
  }
  if (!value) return std::nullopt;
  static constexpr std::string_view HOME_PREFIX = "$HOME";
  if (value->starts_with(HOME_PREFIX) &&
      (value->size() == HOME_PREFIX.size() || (*value)[HOME_PREFIX.size()] == '/')) {
    if (!is_absolute(home)) return std::nullopt;
    return std::string(home) + value->substr(HOME_PREFIX.size());
  }
  if (is_absolute(value->c_str())) return value;
  return std::nullopt;
}

std::optional<std::string> download_folder() {
  const char* home = std::getenv("HOME");
  std::string user_dirs;
  if (const auto config = xdg_folder(XdgFolder::Config)) {
    user_dirs = read_file(*config + "/user-dirs.dirs");
  }
  if (auto folder = user_download_folder(std::getenv("XDG_DOWNLOAD_DIR"), user_dirs, home);
      folder && is_folder(*folder)) {
    return folder;
  }
  if (is_absolute(home)) return std::string(home);
  return std::nullopt;
}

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
