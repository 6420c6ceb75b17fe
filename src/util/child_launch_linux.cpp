#include "util/child_launch_linux.h"

#include <glib.h>

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace tavelmir::util {
namespace {

// The value `name` had when the process started. The kernel keeps the environment the
// program was started with where /proc/self/environ reads it; setenv and unsetenv change
// only the C library's copy.
std::optional<std::string> starting_value(std::string_view contents, std::string_view name) {
  std::size_t start = 0;
  while (start < contents.size()) {
    std::size_t end = contents.find('\0', start);
    if (end == std::string_view::npos) end = contents.size();
    const std::string_view entry = contents.substr(start, end - start);
    if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=') {
      return std::string(entry.substr(name.size() + 1));
    }
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace

GObjectRef<GAppLaunchContext> child_launch_context() {
  return launch_context_restoring(ENGINE_VARIABLES);
}

GObjectRef<GAppLaunchContext> launch_context_restoring(std::span<const char* const> names) {
  auto context = GObjectRef<GAppLaunchContext>::adopt(g_app_launch_context_new());
  gchar* raw = nullptr;
  gsize length = 0;
  // Unreadable (no /proc): nothing is known of the start, and every name is unset, which
  // is what a program started with none of them has.
  const bool read = g_file_get_contents("/proc/self/environ", &raw, &length, nullptr) != FALSE;
  const GText contents(raw);
  const std::string_view text = read ? std::string_view(contents.get(), length) : "";
  for (const char* name : names) {
    const auto value = starting_value(text, name);
    const char* now = g_getenv(name);
    if (!value) {
      if (now != nullptr) g_app_launch_context_unsetenv(context.get(), name);
    } else if (now == nullptr || *value != now) {
      g_app_launch_context_setenv(context.get(), name, value->c_str());
    }
  }
  return context;
}

}  // namespace tavelmir::util
