#include "platform/gtk/shell_keys.h"

#include <chrono>
#include <cstring>
#include <string>

#include "platform/gtk/web_extension/protocol.h"
#include "util/handles_linux.h"

namespace tavelmir::platform::gtk {
namespace {

using Clock = std::chrono::steady_clock;

// The script world of the shell's own scripts in the page, apart from the page's.
constexpr const char* SHELL_SCRIPT_WORLD = "tavelmir-shell";
// Focuses the first element Tab reaches in the page, or the last; called with whether it is
// the last. Elements that are hidden, disabled or out of the tab order are passed over.
constexpr const char* FOCUS_EDGE_SCRIPT =
    "(function (last) {"
    " const all = Array.from(document.querySelectorAll('a[href], area[href], button, input,"
    " select, textarea, iframe, summary, [tabindex], [contenteditable]')).filter((e) =>"
    " e.tabIndex >= 0 && !e.disabled && e.type !== 'hidden' && e.getClientRects().length > 0);"
    " const target = last ? all[all.length - 1] : all[0];"
    " if (target) target.focus();"
    "})";

Key key_of(guint keyval) {
  switch (gdk_keyval_to_lower(keyval)) {
    case GDK_KEY_f:
      return Key::F;
    case GDK_KEY_r:
      return Key::R;
    case GDK_KEY_F3:
      return Key::F3;
    case GDK_KEY_F4:
      return Key::F4;
    case GDK_KEY_F5:
      return Key::F5;
    case GDK_KEY_F6:
      return Key::F6;
    case GDK_KEY_F7:
      return Key::F7;
    case GDK_KEY_space:
    case GDK_KEY_KP_Space:
      return Key::Space;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
      return Key::Left;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
      return Key::Right;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
      return Key::Enter;
    case GDK_KEY_Escape:
      return Key::Escape;
    default:
      return Key::Other;
  }
}

// The key at the same place in a Latin layout of the keymap: a shortcut typed on a
// Cyrillic, Greek or other non-Latin layout means the key labelled with the Latin letter
// there, as in browsers (Ctrl+R is the key marked R on a Russian keyboard too).
Key latin_key_of(const GdkEventKey& event) {
  GdkDisplay* display =
      event.window != nullptr ? gdk_window_get_display(event.window) : gdk_display_get_default();
  if (display == nullptr) return Key::Other;
  GdkKeymapKey* raw_entries = nullptr;
  guint* raw_keyvals = nullptr;
  gint count = 0;
  if (!gdk_keymap_get_entries_for_keycode(gdk_keymap_get_for_display(display),
                                          event.hardware_keycode, &raw_entries, &raw_keyvals,
                                          &count)) {
    return Key::Other;
  }
  const util::GMemory<GdkKeymapKey> entries(raw_entries);
  const util::GMemory<guint> keyvals(raw_keyvals);
  for (gint i = 0; i < count; ++i) {
    // The key's own symbol (level 0) in each layout group; Latin letters are ASCII.
    if (entries.get()[i].level != 0 || gdk_keyval_to_unicode(keyvals.get()[i]) > 0x7f) continue;
    if (const Key key = key_of(keyvals.get()[i]); key != Key::Other) return key;
  }
  return Key::Other;
}

bool is_reload(std::optional<ShellAction> action) {
  return action == ShellAction::Reload || action == ShellAction::ReloadBypassingCache;
}

bool is_tab(const GdkEventKey& event) {
  return event.keyval == GDK_KEY_Tab || event.keyval == GDK_KEY_ISO_Left_Tab ||
         event.keyval == GDK_KEY_KP_Tab;
}

}  // namespace

KeyPress key_press_of(const GdkEventKey& event) {
  // Lock keys (Caps Lock, Num Lock) are not modifiers here.
  const guint state = event.state & gtk_accelerator_get_default_mod_mask();
  Modifiers modifiers = Modifiers::None;
  if ((state & GDK_CONTROL_MASK) != 0) modifiers = modifiers | Modifiers::Control;
  if ((state & GDK_SHIFT_MASK) != 0) modifiers = modifiers | Modifiers::Shift;
  if ((state & GDK_MOD1_MASK) != 0) modifiers = modifiers | Modifiers::Alt;
  if ((state & (GDK_SUPER_MASK | GDK_META_MASK | GDK_HYPER_MASK)) != 0) {
    modifiers = modifiers | Modifiers::Meta;
  }
  Key key = key_of(event.keyval);
  if (key == Key::Other && gdk_keyval_to_unicode(event.keyval) > 0x7f) key = latin_key_of(event);
  return KeyPress{key, modifiers};
}

void ShellKeys::connect(GtkWindow* window, WebKitWebView* web_view) {
  disconnect();
  window_ = window;
  web_view_ = web_view;
  g_signal_connect(window, "key-press-event", G_CALLBACK(on_key_before_page), this);
  g_signal_connect_after(window, "key-press-event", G_CALLBACK(on_key_left_by_page), this);
  g_signal_connect(find_bar_.field(), "key-press-event", G_CALLBACK(on_find_field_key), this);
  g_signal_connect(web_view, "button-press-event", G_CALLBACK(on_button), this);
  g_signal_connect(web_view, "notify::is-web-process-responsive", G_CALLBACK(on_responsive_changed),
                   this);
  g_signal_connect(web_view, "user-message-received", G_CALLBACK(on_user_message), this);
}

void ShellKeys::disconnect() {
  if (window_ == nullptr) return;
  g_signal_handlers_disconnect_by_data(window_, this);
  g_signal_handlers_disconnect_by_data(web_view_, this);
  g_signal_handlers_disconnect_by_data(find_bar_.field(), this);
  window_ = nullptr;
  web_view_ = nullptr;
}

bool ShellKeys::act(ShellAction action) {
  switch (action) {
    case ShellAction::Reload:
    case ShellAction::ReloadBypassingCache:
      page_.reload(action == ShellAction::ReloadBypassingCache, Clock::now());
      return true;
    case ShellAction::Back:
      trace_.note(webkit_web_view_can_go_back(web_view_) ? "back" : "back: nothing before");
      webkit_web_view_go_back(web_view_);
      return true;
    case ShellAction::Forward:
      trace_.note(webkit_web_view_can_go_forward(web_view_) ? "forward" : "forward: nothing after");
      webkit_web_view_go_forward(web_view_);
      return true;
    case ShellAction::Find:
      find_bar_.open();
      return true;
    case ShellAction::FindNext:
      find_bar_.next();
      return true;
    case ShellAction::FindPrevious:
      find_bar_.previous();
      return true;
    case ShellAction::CloseFind:
      find_bar_.close();
      return true;
    case ShellAction::ToggleCaretBrowsing:
      toggle_caret_browsing();
      return true;
    case ShellAction::NextPane:
    case ShellAction::PreviousPane:
      // Two parts at most, the page and the open find bar: either key goes to the other.
      if (find_bar_.holds(gtk_window_get_focus(window_))) {
        gtk_widget_grab_focus(GTK_WIDGET(web_view_));
      } else {
        find_bar_.focus_field();
      }
      return true;
    case ShellAction::CloseWindow:
    case ShellAction::WindowMenu:
      return false;  // the window manager's, should one reach the window
  }
  return false;
}

void ShellKeys::toggle_caret_browsing() {
  WebKitSettings* settings = webkit_web_view_get_settings(web_view_);
  const bool on = !webkit_settings_get_enable_caret_browsing(settings);
  webkit_settings_set_enable_caret_browsing(settings, on);
  trace_.note(on ? "caret browsing on" : "caret browsing off");
}

gboolean ShellKeys::on_key_before_page(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* self = static_cast<ShellKeys*>(data);
  const bool in_page = gtk_window_get_focus(self->window_) == GTK_WIDGET(self->web_view_);
  if (is_tab(*event)) {
    // A Tab past the page's last element moves the keyboard out of the web view, to the
    // window's next control; then WebKit hands the same key back as one the page left,
    // which would move it on a second time. That one ends here.
    if (in_page && event->time != 0 && event->time == self->tab_to_page_) {
      // The page handed its Tab back and the keyboard came round to the web view again, the
      // window's only control: on to the page's first (last) element, not to none.
      self->tab_to_page_ = 0;
      self->focus_page_edge(event->keyval == GDK_KEY_ISO_Left_Tab ||
                            (event->state & GDK_SHIFT_MASK) != 0);
      return TRUE;
    }
    if (in_page) {
      self->tab_to_page_ = event->time;
      return FALSE;
    }
    if (event->time != 0 && event->time == self->tab_to_page_) {
      self->tab_to_page_ = 0;
      return TRUE;
    }
    return self->tab_from_shell(*event);
  }
  if (!in_page) return FALSE;
  const auto action = shell_action(key_press_of(*event), KeyScope::Page);
  // WebKit's arrow-key handling takes Alt+Left and Alt+Right: they never come back.
  if (action == ShellAction::Back || action == ShellAction::Forward) {
    self->act(*action);
    return TRUE;
  }
  if (!is_reload(action)) return FALSE;
  const bool bypass = action == ShellAction::ReloadBypassingCache;
  if (!self->page_.on_reload_key(bypass, Clock::now())) return FALSE;
  self->page_.reload(bypass, Clock::now());
  return TRUE;
}

bool ShellKeys::tab_from_shell(GdkEventKey& event) {
  const guint modifiers = event.state & gtk_accelerator_get_default_mod_mask();
  if ((modifiers & ~GDK_SHIFT_MASK) != 0) return false;
  const bool backward = event.keyval == GDK_KEY_ISO_Left_Tab || modifiers == GDK_SHIFT_MASK;
  if (!gtk_widget_child_focus(GTK_WIDGET(window_),
                              backward ? GTK_DIR_TAB_BACKWARD : GTK_DIR_TAB_FORWARD)) {
    return false;
  }
  // Into the page: the web view has the keyboard but none of its elements, and WebKit
  // would start from the document's top whichever way the key went. The page's first
  // element takes the focus (its last one, going back), as when tabbing into a browser's
  // page, from a script world of the shell's own that the page cannot see.
  if (gtk_window_get_focus(window_) == GTK_WIDGET(web_view_)) focus_page_edge(backward);
  return true;
}

void ShellKeys::focus_page_edge(bool last) {
  const std::string script = std::string(FOCUS_EDGE_SCRIPT) + (last ? "(true)" : "(false)");
  webkit_web_view_evaluate_javascript(web_view_, script.c_str(), -1, SHELL_SCRIPT_WORLD, nullptr,
                                      nullptr, nullptr, nullptr);
}

gboolean ShellKeys::on_key_left_by_page(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* self = static_cast<ShellKeys*>(data);
  const KeyScope scope = self->find_bar_.holds(gtk_window_get_focus(self->window_))
                             ? KeyScope::FindBar
                             : KeyScope::Page;
  const auto action = shell_action(key_press_of(*event), scope);
  return action && self->act(*action);
}

gboolean ShellKeys::on_find_field_key(GtkWidget*, GdkEventKey* event, gpointer data) {
  // Before the field's own handling, which takes Enter.
  const auto action = shell_action(key_press_of(*event), KeyScope::FindBar);
  return action && static_cast<ShellKeys*>(data)->act(*action);
}

gboolean ShellKeys::on_button(GtkWidget*, GdkEventButton* event, gpointer data) {
  if (event->type != GDK_BUTTON_PRESS || (event->button != 8 && event->button != 9)) return FALSE;
  return static_cast<ShellKeys*>(data)->act(
      shell_action(event->button == 8 ? MouseButton::Back : MouseButton::Forward));
}

gboolean ShellKeys::on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  if (std::strcmp(webkit_user_message_get_name(message),
                  extension_protocol::RELOAD_KEY_REACHED_PAGE) != 0) {
    return FALSE;
  }
  // The web process took the key: the page answers, or answered then.
  auto* self = static_cast<ShellKeys*>(data);
  if (self->page_.on_reload_key_reached_page()) self->trace_.note("reload key reached the page");
  return TRUE;
}

void ShellKeys::on_responsive_changed(GObject*, GParamSpec*, gpointer data) {
  auto* self = static_cast<ShellKeys*>(data);
  if (webkit_web_view_get_is_web_process_responsive(self->web_view_)) {
    self->trace_.note("page responsive again");
    self->page_.on_responsive();
    return;
  }
  self->trace_.note("page unresponsive");
  self->page_.on_unresponsive(Clock::now());
}

}  // namespace tavelmir::platform::gtk
