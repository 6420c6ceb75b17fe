// Printing the window's page with the system print dialog, parented to the window:
// window.print() (WebKit's "print" signal) and Ctrl+P when the page leaves the key alone.
#pragma once

#include <webkit2/webkit2.h>

namespace tavelmir::platform::gtk {

// Opens the print dialog for the web view's page; returns when the dialog is closed.
void print_page(WebKitWebView* web_view);

void connect_printing(WebKitWebView* web_view);
void disconnect_printing(WebKitWebView* web_view);

}  // namespace tavelmir::platform::gtk
