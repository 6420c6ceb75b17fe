// A yes-or-no question in a GtkMessageDialog over the window: modal, transient for it and
// destroyed with it, the "no" button the default one, so that Enter on a dialog the user did
// not expect grants nothing.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "platform/types.h"
#include "util/result.h"

namespace tavelmir::platform::gtk {

// Shows the question and returns at once. `answered` runs once on the loop thread, never
// inside this call: Yes or No for the buttons, Dismissed for Escape, the close box or the
// window's end.
Status ask_in_dialog(GtkWindow* parent, const Question& question,
                     std::function<void(QuestionAnswer)> answered);

// Answers Dismissed from the loop, later: for a question whose dialog never showed.
void dismiss_later(std::function<void(QuestionAnswer)> answered);

}  // namespace tavelmir::platform::gtk
