#include "platform/gtk/find_bar.h"

#include "util/handles_linux.h"

namespace tavelmir::platform::gtk {
namespace {

// Matches counted at most; more show as this many.
constexpr guint MAX_MATCHES = 1000;
constexpr guint FIND_OPTIONS =
    WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;

// On the window's dark background (0D0E16): a slightly lighter panel, light text.
constexpr const char* BAR_CSS =
    "box.tavelmir-find { background-color: #1b1d2b; border: 1px solid #34374a;"
    " border-top: none; border-radius: 0 0 6px 6px; padding: 6px; }"
    "box.tavelmir-find entry { background: #0d0e16; color: #e8e9f0; border: 1px solid #34374a;"
    " box-shadow: none; caret-color: #e8e9f0; min-width: 220px; }"
    "box.tavelmir-find label { color: #b8bacb; margin: 0 6px; }"
    "box.tavelmir-find button { background: transparent; color: #e8e9f0; border: none;"
    " box-shadow: none; min-width: 24px; padding: 2px 6px; }"
    "box.tavelmir-find button:hover { background: #2c2f42; }";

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

GtkWidget* flat_button(const char* text, const char* tooltip) {
  GtkWidget* button = gtk_button_new_with_label(text);
  gtk_widget_set_tooltip_text(button, tooltip);
  gtk_widget_set_can_focus(button, FALSE);  // the keyboard stays in the field
  return button;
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
  gtk_entry_set_placeholder_text(GTK_ENTRY(entry_), "Find in page");
  count_ = gtk_label_new("");
  GtkWidget* previous = flat_button("\u25B2", "Previous match (Shift+Enter)");
  GtkWidget* next = flat_button("\u25BC", "Next match (Enter)");
  GtkWidget* close = flat_button("\u2715", "Close (Esc)");
  for (GtkWidget* child : {entry_, count_, previous, next, close}) {
    gtk_box_pack_start(GTK_BOX(bar_), child, FALSE, FALSE, 0);
  }
  const auto provider = util::GObjectRef<GtkCssProvider>::adopt(gtk_css_provider_new());
  gtk_css_provider_load_from_data(provider.get(), BAR_CSS, -1, nullptr);
  style(bar_, provider.get());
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
  connected_ = true;
}

void FindBar::disconnect() {
  if (!connected_) return;
  connected_ = false;
  g_signal_handlers_disconnect_by_data(finder_, this);
  GList* children = gtk_container_get_children(GTK_CONTAINER(bar_));
  for (GList* child = children; child != nullptr; child = child->next) {
    g_signal_handlers_disconnect_by_data(child->data, this);
  }
  g_list_free(children);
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
    gtk_label_set_text(GTK_LABEL(count_), "");
    return;
  }
  // The search highlights every match and selects the first; the count comes separately.
  webkit_find_controller_search(finder_, text, FIND_OPTIONS, MAX_MATCHES);
  webkit_find_controller_count_matches(finder_, text, FIND_OPTIONS, MAX_MATCHES);
}

void FindBar::show_count() {
  const std::string text =
      matches_ == 0 ? "No matches" : std::to_string(current_) + " of " + std::to_string(matches_);
  gtk_label_set_text(GTK_LABEL(count_), text.c_str());
  trace_.note("find bar \"" + text + "\"");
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
