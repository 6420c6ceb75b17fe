// The keys and mouse buttons the shell acts on in a window (platform/shell_keys.h): reload,
// back and forward, find in page. Only keys the page did not consume reach it: WebKit hands
// a key to the page first and passes it back to the window when the page left it, so the
// handler runs after the window's own. An editor with its own Ctrl+F keeps it.
//
// Two kinds of keys are looked at before the page. Alt+Left and Alt+Right, which WebKit
// reports as handled by the page (its arrow-key handling) even when no script took them.
// And reload keys, since a page whose web process has stopped answering never passes a key
// back: when WebKit reports the process unresponsive, the shell ends it and loads the page
// again. A reload key that went to a page which then turns unresponsive does the same at
// that moment, unless the web process said that the key reached the page (the web process
// extension's key watch): a page that takes F5 or Ctrl+R itself and then works for a while
// keeps its work. A second press while the page is reported unresponsive still restarts it.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "platform/gtk/find_bar.h"
#include "platform/gtk/ui_trace.h"
#include "platform/shell_keys.h"

namespace tavelmir::platform::gtk {

class ShellKeys {
 public:
  // A reload that something else takes in place of the web view's: true when it did.
  using ReloadTaker = std::function<bool()>;

  // `find_bar` must outlive this; `start_url`: what a stuck page with no URL loads;
  // `take_reload` is asked first on each reload.
  ShellKeys(FindBar& find_bar, std::string start_url, UiTrace trace, ReloadTaker take_reload)
      : find_bar_(find_bar),
        start_url_(std::move(start_url)),
        trace_(trace),
        take_reload_(std::move(take_reload)) {}
  ~ShellKeys() { disconnect(); }
  ShellKeys(const ShellKeys&) = delete;
  ShellKeys& operator=(const ShellKeys&) = delete;

  void connect(GtkWindow* window, WebKitWebView* web_view);
  void disconnect();

  // Every reload the user asks for goes through here.
  void reload(bool bypass_cache);

 private:
  void act(ShellAction action);

  static gboolean on_key_before_page(GtkWidget* window, GdkEventKey* event, gpointer self);
  static gboolean on_key_left_by_page(GtkWidget* window, GdkEventKey* event, gpointer self);
  static gboolean on_find_field_key(GtkWidget* field, GdkEventKey* event, gpointer self);
  static gboolean on_button(GtkWidget* web_view, GdkEventButton* event, gpointer self);
  static void on_responsive_changed(GObject* web_view, GParamSpec* spec, gpointer self);
  static gboolean on_user_message(WebKitWebView* web_view, WebKitUserMessage* message,
                                  gpointer self);

  FindBar& find_bar_;
  std::string start_url_;
  UiTrace trace_;
  ReloadTaker take_reload_;
  GtkWindow* window_ = nullptr;  // connected to, not owned
  WebKitWebView* web_view_ = nullptr;
  // A reload key handed to the page, neither passed back nor seen by the page yet: when
  // the page turns unresponsive meanwhile, the key's reload is done then.
  struct PendingReload {
    bool bypass_cache;
    std::chrono::steady_clock::time_point pressed;
  };
  std::optional<PendingReload> pending_reload_;
};

// The neutral description of a GDK key event.
KeyPress key_press_of(const GdkEventKey& event);

}  // namespace tavelmir::platform::gtk
