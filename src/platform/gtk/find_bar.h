// Find in page: a small bar over the top right of the web view with a field, the match
// count ("2 of 5", "No matches"), previous / next and close. WebKit's find controller does
// the finding and highlights the matches; the bar counts where the user is among them.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "platform/gtk/ui_trace.h"
#include "util/handles_linux.h"

namespace tavelmir::platform::gtk {

class FindBar {
 public:
  // Builds the bar, hidden, over `web_view`; widget() is the two of them, for the window.
  FindBar(WebKitWebView* web_view, UiTrace trace);
  ~FindBar() { disconnect(); }
  FindBar(const FindBar&) = delete;
  FindBar& operator=(const FindBar&) = delete;

  GtkWidget* widget() const { return overlay_; }
  GtkWidget* field() const { return entry_; }
  // Whether `focus` is one of the bar's widgets.
  bool holds(GtkWidget* focus) const;
  bool is_open() const;
  // The keyboard to the field, when the bar is open.
  void focus_field();

  // Shows the bar with the field focused and its text selected, searching again.
  void open();
  // Hides the bar and its highlights; the keyboard goes back to the page.
  void close();
  void next();
  void previous();

  void disconnect();

 private:
  void search();
  void show_count();
  void show_count_text(const std::string& text);
  // Draws the bar in the shell's colours, or in the theme's own when it is a high-contrast
  // one.
  void follow_theme();

  static void on_changed(GtkEditable* entry, gpointer self);
  static void on_counted(WebKitFindController* controller, guint count, gpointer self);
  static void on_failed(WebKitFindController* controller, gpointer self);

  WebKitWebView* web_view_;  // not owned: the window holds both
  WebKitFindController* finder_;
  UiTrace trace_;
  GtkWidget* overlay_ = nullptr;
  GtkWidget* bar_ = nullptr;
  GtkWidget* entry_ = nullptr;
  GtkWidget* count_ = nullptr;
  util::GObjectRef<GtkCssProvider> colours_;
  bool coloured_ = false;
  bool connected_ = false;
  guint matches_ = 0;
  guint current_ = 0;  // 1-based place among the matches, 0 when none
};

}  // namespace tavelmir::platform::gtk
