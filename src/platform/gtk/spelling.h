// Spell checking in the page's editable fields, in the languages of the user's locale that
// have a dictionary installed (platform/spelling_languages.h); off when none has. WebKit
// offers the checker's suggestions in the context menu of a misspelt word.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "platform/gtk/ui_trace.h"

namespace tavelmir::platform::gtk {

// The dictionaries the spell checker (enchant) can load, by name ("en_US").
std::vector<std::string> installed_dictionaries();

// Turns spell checking on for `context` in the locale's languages, or leaves it off.
// Returns the languages WebKit loaded, and notes them on `trace`.
std::vector<std::string> apply_spelling(WebKitWebContext* context, const UiTrace& trace);

// The same once the event loop is idle: loading the dictionaries takes tens of milliseconds
// that start-up need not wait for.
void apply_spelling_when_idle(WebKitWebContext* context);

// With the trace on, notes how many of the checker's suggestions each context menu of
// `web_view` offers.
void trace_spelling_guesses(WebKitWebView* web_view, const UiTrace& trace);

}  // namespace tavelmir::platform::gtk
