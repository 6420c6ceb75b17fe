// The declaration of a window and its web view, as the configuration fixes it.
// Defaults are the neutral values (absent or no); the configuration sets the rest.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "url/url.h"

namespace tavelmir::config {

struct Rgba {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t alpha = 255;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

struct LogicalSize {
  double width = 0;
  double height = 0;
  friend bool operator==(const LogicalSize&, const LogicalSize&) = default;
};

struct LogicalPosition {
  double x = 0;
  double y = 0;
  friend bool operator==(const LogicalPosition&, const LogicalPosition&) = default;
};

enum class Theme : std::uint8_t { Light, Dark };
enum class ScrollBarStyle : std::uint8_t { Default, FluentOverlay };

struct WindowDeclaration {
  std::string label;
  bool create_at_startup = false;
  url::Url start_url;
  std::string title;
  LogicalSize size{800, 600};
  std::optional<LogicalSize> min_size;
  std::optional<LogicalSize> max_size;
  std::optional<LogicalPosition> position;  // none: the system chooses
  bool centered = false;
  bool visible = false;  // shown when built
  bool focus_on_show = false;
  bool focusable = false;
  bool resizable = false;
  bool maximizable = false;
  bool minimizable = false;
  bool closable = false;
  bool decorations = false;  // native frame and title bar
  bool shadow = false;
  bool fullscreen = false;
  bool maximized = false;
  bool transparent = false;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool visible_on_all_workspaces = false;
  bool skip_taskbar = false;
  bool content_protected = false;
  std::optional<Rgba> background_color;  // window and web view
  std::optional<Theme> theme;            // none: follow the system
  bool drag_drop_enabled = false;
  bool zoom_hotkeys_enabled = false;
  bool incognito = false;
  std::optional<std::string> user_agent;
  std::optional<std::string> proxy_url;
  std::optional<std::string> additional_browser_args;
  std::optional<std::string> data_directory;  // none: the default profile location
  bool devtools = false;
  bool use_https_scheme = false;  // internal scheme served over https instead of http
  bool browser_extensions_enabled = false;
  bool javascript_enabled = false;
  bool link_previews_enabled = false;
  bool general_autofill_enabled = false;
  ScrollBarStyle scroll_bar_style = ScrollBarStyle::Default;
};

}  // namespace tavelmir::config
