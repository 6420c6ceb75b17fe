#include "platform/win32/question_dialog.h"

#include <string>

#include "platform/win32/hresult_status.h"
#include "platform/win32/task_dialog.h"
#include "util/handles_win.h"
#include "util/text_win.h"

namespace tavelmir::platform::win32 {

Result<QuestionAnswer> show_question(HWND owner, const Question& question) {
  const util::UniqueModule controls(LoadLibraryW(L"comctl32.dll"));
  const auto task_dialog = find_task_dialog(controls.get());
  if (task_dialog == nullptr) return fail("the task dialog is not available");

  const std::wstring title = util::to_utf16(question.title);
  const std::wstring text = util::to_utf16(question.text);
  const std::wstring detail = util::to_utf16(question.detail);
  const std::wstring yes = util::to_utf16(question.yes_label);
  const std::wstring no = util::to_utf16(question.no_label);
  const TASKDIALOG_BUTTON buttons[] = {{QUESTION_YES_BUTTON, yes.c_str()},
                                       {QUESTION_NO_BUTTON, no.c_str()}};
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof(config);
  config.hwndParent = owner;
  // Cancellation: Escape and the close box end the dialog without a button.
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
  config.pszWindowTitle = title.c_str();
  config.pszMainInstruction = text.c_str();
  config.pszContent = detail.c_str();
  config.cButtons = static_cast<UINT>(std::size(buttons));
  config.pButtons = buttons;
  config.nDefaultButton = QUESTION_NO_BUTTON;

  int pressed = 0;
  if (auto shown =
          hresult_status(task_dialog(&config, &pressed, nullptr, nullptr), "showing the question");
      !shown) {
    return std::unexpected(shown.error());
  }
  switch (pressed) {
    case QUESTION_YES_BUTTON:
      return QuestionAnswer::Yes;
    case QUESTION_NO_BUTTON:
      return QuestionAnswer::No;
    default:
      return QuestionAnswer::Dismissed;
  }
}

}  // namespace tavelmir::platform::win32
