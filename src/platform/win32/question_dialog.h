// A yes-or-no question to the user in a task dialog owned by a window.
#pragma once

#include <windows.h>

#include "platform/types.h"
#include "util/result.h"

namespace tavelmir::platform::win32 {

// The buttons' command IDs (clear of IDOK, IDCANCEL and the other common ones).
inline constexpr int QUESTION_YES_BUTTON = 1001;
inline constexpr int QUESTION_NO_BUTTON = 1002;

// Shows the question and returns once it is answered: the title as the dialog's title, the
// text as its main instruction, the detail under it, the "no" button as the default one so
// that Enter never says yes. Escape, the close box, and the dialog going with its owner
// answer Dismissed. The owner is disabled meanwhile, and messages keep being dispatched,
// so the owner may be gone when this returns. Fails when no task dialog could be shown.
Result<QuestionAnswer> show_question(HWND owner, const Question& question);

}  // namespace tavelmir::platform::win32
