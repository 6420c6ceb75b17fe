#include "platform/gtk/find_bar.h"

#include "util/handles_linux.h"

namespace tavelmir::platform::gtk {
namespace {

// Matches counted at most; more show as this many.
constexpr guint MAX_MATCHES = 1000;
constexpr guint FIND_OPTIONS =
    WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;

// The bar's own words, each in one place.
constexpr const char* FIELD_NAME = "Find in page";
constexpr const char* PREVIOUS_NAME = "Previous match";
constexpr const char* PREVIOUS_TIP = "Previous match (Shift+Enter)";
constexpr const char* NEXT_NAME = "Next match";
constexpr const char* NEXT_TIP = "Next match (Enter)";
constexpr const char* CLOSE_NAME = "Close";
constexpr const char* CLOSE_TIP = "Close (Esc)";
constexpr const char* NO_MATCHES = "No matches";
constexpr const char* MATCH_OF = " of ";  // "2 of 5"

// Size and spacing, whatever the theme.
constexpr const char* LAYOUT_CSS =
    "box.tavelmir-find { border-top: none; border-radius: 0 0 6px 6px; padding: 6px; }"
    "box.tavelmir-find entry { min-width: 220px; }"
    "box.tavelmir-find label { margin: 0 6px; }"
    "box.tavelmir-find button { min-width: 24px; padding: 2px 6px; }";

// On the window's dark background (0D0E16): a slightly lighter panel, light text, and a
// focus ring that shows where the keyboard is. Left out under a high-contrast theme, whose
// own colours then draw the bar.
constexpr const char* COLOUR_CSS =
    "box.tavelmir-find { background-color: #1b1d2b; border: 1px solid #34374a; border-top: none; }"
    "box.tavelmir-find entry { background: #0d0e16; color: #e8e9f0; border: 1px solid #34374a;"
    " box-shadow: none; caret-color: #e8e9f0; }"
    "box.tavelmir-find entry:focus { border-color: #8fb0ff; }"
    "box.tavelmir-find label { color: #b8bacb; }"
    "box.tavelmir-find button { background: transparent; color: #e8e9f0; border: none;"
    " box-shadow: none; }"
    "box.tavelmir-find button:hover { background: #2c2f42; }"
    "box.tavelmir-find button:focus { outline: 2px solid #8fb0ff; outline-offset: -2px; }";

// High-contrast themes (Adwaita's HighContrast, HighContrastInverse and the like) say so in
// their name: the one GTK_THEME forces ("HighContrast:dark"), else the setting's.
bool high_contrast_theme() {
  if (const char* forced = g_getenv("GTK_THEME"); forced != nullptr && *forced != '\0') {
    return g_strrstr(forced, "Contrast") != nullptr;
  }
  gchar* raw = nullptr;
  g_object_get(gtk_settings_get_default(), "gtk-theme-name", &raw, nullptr);
  const util::GMemory<gchar> name(raw);
  return name.get() != nullptr && g_strrstr(name.get(), "Contrast") != nullptr;
}

void style(GtkWidget* widget, GtkCssProvider* provider) {
  gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  if (GTK_IS_CONTAINER(widget)) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* child = children; child != nullptr; child = child->next) {
      style(GTK_WIDGET(child->data), provider);
    }
    g_list_free(children);
  }
}

void name_for_assistive_technology(GtkWidget* widget, const char* name) {
  atk_object_set_name(gtk_widget_get_accessible(widget), name);
}

// A glyph on the screen, a word for a screen reader. Tab reaches it; a click leaves the
// keyboard in the field.
GtkWidget* flat_button(const char* glyph, const char* name, const char* tooltip) {
  GtkWidget* button = gtk_button_new_with_label(glyph);
  gtk_widget_set_tooltip_text(button, tooltip);
  gtk_widget_set_focus_on_click(button, FALSE);
  name_for_assistive_technology(button, name);
  return button;
}

void unstyle(GtkWidget* widget, GtkCssProvider* provider) {
  gtk_style_context_remove_provider(gtk_widget_get_style_context(widget),
                                    GTK_STYLE_PROVIDER(provider));
  if (GTK_IS_CONTAINER(widget)) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* child = children; child != nullptr; child = child->next) {
      unstyle(GTK_WIDGET(child->data), provider);
    }
    g_list_free(children);
  }
}

}  // namespace

FindBar::FindBar(WebKitWebView* web_view, UiTrace trace)
    : web_view_(web_view), finder_(webkit_web_view_get_find_controller(web_view)), trace_(trace) {
  overlay_ = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay_), GTK_WIDGET(web_view));

  bar_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
  gtk_style_context_add_class(gtk_widget_get_style_context(bar_), "tavelmir-find");
  gtk_widget_set_halign(bar_, GTK_ALIGN_END);
  gtk_widget_set_valign(bar_, GTK_ALIGN_START);
  gtk_widget_set_margin_end(bar_, 16);
  entry_ = gtk_entry_new();
  gtk_entry_set_placeholder_text(GTK_ENTRY(entry_), FIELD_NAME);
  name_for_assistive_technology(entry_, FIELD_NAME);
  count_ = gtk_label_new("");
  // A status line: a screen reader reads it as the count, and it describes the field, so
  // each new count is told while the keyboard is in the field.
  AtkObject* count = gtk_widget_get_accessible(count_);
  atk_object_set_role(count, ATK_ROLE_STATUSBAR);
  AtkObject* field = gtk_widget_get_accessible(entry_);
  atk_object_add_relationship(field, ATK_RELATION_DESCRIBED_BY, count);
  atk_object_add_relationship(count, ATK_RELATION_DESCRIPTION_FOR, field);
  GtkWidget* previous = flat_button("\u25B2", PREVIOUS_NAME, PREVIOUS_TIP);
  GtkWidget* next = flat_button("\u25BC", NEXT_NAME, NEXT_TIP);
  GtkWidget* close = flat_button("\u2715", CLOSE_NAME, CLOSE_TIP);
  for (GtkWidget* child : {entry_, count_, previous, next, close}) {
    gtk_box_pack_start(GTK_BOX(bar_), child, FALSE, FALSE, 0);
  }
  const auto layout = util::GObjectRef<GtkCssProvider>::adopt(gtk_css_provider_new());
  gtk_css_provider_load_from_data(layout.get(), LAYOUT_CSS, -1, nullptr);
  style(bar_, layout.get());
  colours_ = util::GObjectRef<GtkCssProvider>::adopt(gtk_css_provider_new());
  gtk_css_provider_load_from_data(colours_.get(), COLOUR_CSS, -1, nullptr);
  follow_theme();
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay_), bar_);
  // Hidden until asked for, whatever shows the window.
  gtk_widget_show_all(bar_);
  gtk_widget_hide(bar_);
  gtk_widget_set_no_show_all(bar_, TRUE);

  g_signal_connect(entry_, "changed", G_CALLBACK(on_changed), this);
  g_signal_connect_swapped(previous, "clicked",
                           G_CALLBACK(+[](FindBar* self) { self->previous(); }), this);
  g_signal_connect_swapped(next, "clicked", G_CALLBACK(+[](FindBar* self) { self->next(); }), this);
  g_signal_connect_swapped(close, "clicked", G_CALLBACK(+[](FindBar* self) { self->close(); }),
                           this);
  g_signal_connect(finder_, "counted-matches", G_CALLBACK(on_counted), this);
  g_signal_connect(finder_, "failed-to-find-text", G_CALLBACK(on_failed), this);
  g_signal_connect_swapped(gtk_settings_get_default(), "notify::gtk-theme-name",
                           G_CALLBACK(+[](FindBar* self) { self->follow_theme(); }), this);
  connected_ = true;
}

void FindBar::disconnect() {
  if (!connected_) return;
  connected_ = false;
  g_signal_handlers_disconnect_by_data(finder_, this);
  g_signal_handlers_disconnect_by_data(gtk_settings_get_default(), this);
  GList* children = gtk_container_get_children(GTK_CONTAINER(bar_));
  for (GList* child = children; child != nullptr; child = child->next) {
    g_signal_handlers_disconnect_by_data(child->data, this);
  }
  g_list_free(children);
}

void FindBar::follow_theme() {
  const bool wanted = !high_contrast_theme();
  if (wanted == coloured_) return;
  coloured_ = wanted;
  if (wanted) return style(bar_, colours_.get());
  unstyle(bar_, colours_.get());
}

bool FindBar::holds(GtkWidget* focus) const {
  return focus != nullptr && (focus == bar_ || gtk_widget_is_ancestor(focus, bar_));
}

void FindBar::open() {
  const bool was_open = gtk_widget_get_visible(bar_);
  gtk_widget_show(bar_);
  gtk_widget_grab_focus(entry_);  // selects the field's text
  if (!was_open) search();
}

void FindBar::close() {
  if (!gtk_widget_get_visible(bar_)) return;
  webkit_find_controller_search_finish(finder_);
  gtk_widget_hide(bar_);
  gtk_widget_grab_focus(GTK_WIDGET(web_view_));
  trace_.note("find bar closed");
}

void FindBar::next() {
  if (!gtk_widget_get_visible(bar_)) return open();
  if (matches_ == 0) return;
  webkit_find_controller_search_next(finder_);
  current_ = current_ % matches_ + 1;
  show_count();
}

void FindBar::previous() {
  if (!gtk_widget_get_visible(bar_)) return open();
  if (matches_ == 0) return;
  webkit_find_controller_search_previous(finder_);
  current_ = current_ <= 1 ? matches_ : current_ - 1;
  show_count();
}

void FindBar::search() {
  const char* text = gtk_entry_get_text(GTK_ENTRY(entry_));
  matches_ = 0;
  current_ = 0;
  if (text == nullptr || *text == '\0') {
    webkit_find_controller_search_finish(finder_);
    show_count_text("");
    return;
  }
  // The search highlights every match and selects the first; the count comes separately.
  webkit_find_controller_search(finder_, text, FIND_OPTIONS, MAX_MATCHES);
  webkit_find_controller_count_matches(finder_, text, FIND_OPTIONS, MAX_MATCHES);
}

void FindBar::show_count() {
  const std::string text =
      matches_ == 0 ? NO_MATCHES : std::to_string(current_) + MATCH_OF + std::to_string(matches_);
  show_count_text(text);
  trace_.note("find bar \"" + text + "\"");
}

void FindBar::show_count_text(const std::string& text) {
  gtk_label_set_text(GTK_LABEL(count_), text.c_str());
  // The field's description is the count, so the change is told where the keyboard is.
  atk_object_set_description(gtk_widget_get_accessible(entry_), text.c_str());
}

bool FindBar::is_open() const { return gtk_widget_get_visible(bar_); }

void FindBar::focus_field() {
  if (is_open()) gtk_widget_grab_focus(entry_);
}

void FindBar::on_changed(GtkEditable*, gpointer self) { static_cast<FindBar*>(self)->search(); }

void FindBar::on_counted(WebKitFindController*, guint count, gpointer data) {
  auto* self = static_cast<FindBar*>(data);
  self->matches_ = count;
  self->current_ = count == 0 ? 0 : 1;
  self->show_count();
}

void FindBar::on_failed(WebKitFindController*, gpointer data) {
  auto* self = static_cast<FindBar*>(data);
  self->matches_ = 0;
  self->current_ = 0;
  self->show_count();
}

}  // namespace tavelmir::platform::gtk
