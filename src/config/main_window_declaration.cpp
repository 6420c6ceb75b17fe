#include "config/main_window_declaration.h"

#include <utility>

namespace tavelmir::config {

WindowDeclaration main_window_declaration(url::Url start_url) {
  WindowDeclaration window;
  window.label = "main";
  // The start-up hook creates the window, hidden, and shows it once its hooks are in place.
  window.create_at_startup = false;
  window.visible = false;
  window.start_url = std::move(start_url);
  window.title = "Tavelmir";
  window.size = {1280, 800};
  window.min_size = LogicalSize{900, 600};
  window.max_size = std::nullopt;
  window.position = std::nullopt;
  window.centered = false;
  window.focus_on_show = true;
  window.focusable = true;
  window.resizable = true;
  window.maximizable = true;
  window.minimizable = true;
  window.closable = true;
  window.decorations = true;
  window.shadow = true;
  window.background_color = Rgba{0x0D, 0x0E, 0x16, 0xFF};
  window.theme = std::nullopt;
  window.drag_drop_enabled = true;
  window.zoom_hotkeys_enabled = false;
  window.incognito = false;
  window.devtools = false;
  window.use_https_scheme = false;
  window.browser_extensions_enabled = false;
  window.javascript_enabled = true;
  window.link_previews_enabled = true;
  window.general_autofill_enabled = true;
  window.scroll_bar_style = ScrollBarStyle::Default;
  return window;
}

}  // namespace tavelmir::config
