// The keys and mouse buttons the shell acts on in a window (platform/page/shell_keys.h): reload,
// back and forward, find in page, caret browsing, and F6 between the page and the find bar. Only
// keys the page did not consume reach it: WebKit hands a key to the page first and passes it back
// to the window when the page left it, so the handler runs after the window's own. An editor with
// its own Ctrl+F keeps it.
//
// Two kinds of keys are looked at before the page. Alt+Left and Alt+Right, which WebKit
// reports as handled by the page (its arrow-key handling) even when no script took them.
// And reload keys, since a page whose web process has stopped answering never passes a key
// back. What a reload does is the window page's (platform/page/window_page.h); this tells it
// of the keys, of WebKit's reports of an unresponsive process, and of the web process
// extension's word that a reload key reached the page (its key watch).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/gtk/find_bar.h"
#include "platform/gtk/ui_trace.h"
#include "platform/page/shell_keys.h"
#include "platform/page/window_page.h"

namespace tavelmir::platform::gtk {

class ShellKeys {
 public:
  // `find_bar` and `page` must outlive this.
  ShellKeys(FindBar& find_bar, WindowPage& page, UiTrace trace)
      : find_bar_(find_bar), page_(page), trace_(trace) {}
  ~ShellKeys() { disconnect(); }
  ShellKeys(const ShellKeys&) = delete;
  ShellKeys& operator=(const ShellKeys&) = delete;

  void connect(GtkWindow* window, WebKitWebView* web_view);
  void disconnect();

 private:
  // Whether the shell took the key.
  bool act(ShellAction action);
  void toggle_caret_browsing();
  // A Tab on one of the shell's own controls: the keyboard to the window's next (previous)
  // control, the page's first (last) element when that is the page.
  bool tab_from_shell(GdkEventKey& event);
  // The page's first element takes the keyboard, or its last.
  void focus_page_edge(bool last);

  static gboolean on_key_before_page(GtkWidget* window, GdkEventKey* event, gpointer self);
  static gboolean on_key_left_by_page(GtkWidget* window, GdkEventKey* event, gpointer self);
  static gboolean on_find_field_key(GtkWidget* field, GdkEventKey* event, gpointer self);
  static gboolean on_button(GtkWidget* web_view, GdkEventButton* event, gpointer self);
  static void on_responsive_changed(GObject* web_view, GParamSpec* spec, gpointer self);
  static gboolean on_user_message(WebKitWebView* web_view, WebKitUserMessage* message,
                                  gpointer self);

  FindBar& find_bar_;
  WindowPage& page_;
  UiTrace trace_;
  GtkWindow* window_ = nullptr;  // connected to, not owned
  WebKitWebView* web_view_ = nullptr;
  guint32 tab_to_page_ = 0;  // the time of the last Tab the page was given
};

// The neutral description of a GDK key event.
KeyPress key_press_of(const GdkEventKey& event);

}  // namespace tavelmir::platform::gtk
