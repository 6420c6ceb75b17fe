#include "platform/win32/question_dialog.h"

#include <string>

#include "platform/win32/hresult_status.h"
#include "platform/win32/task_dialog.h"
#include "util/handles_win.h"
#include "util/text_win.h"

namespace tavelmir::platform::win32 {
namespace {

// Window subclassing, from the same common controls as the task dialog.
struct Subclassing {
  using Set = BOOL(WINAPI*)(HWND, SUBCLASSPROC, UINT_PTR, DWORD_PTR);
  using Remove = BOOL(WINAPI*)(HWND, SUBCLASSPROC, UINT_PTR);
  using Default = LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM);
  Set set = nullptr;
  Remove remove = nullptr;
  Default call_default = nullptr;
};

template <class Function>
Function find(HMODULE controls, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(controls, name)));
}

// Escape (IDCANCEL) ends the dialog without an answer. A task dialog without a Cancel
// button may ignore it otherwise, whatever TDF_ALLOW_DIALOG_CANCELLATION says, on some
// versions of the common controls.
LRESULT CALLBACK cancel_dismisses(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam,
                                  UINT_PTR id, DWORD_PTR data) {
  const auto* subclassing = reinterpret_cast<const Subclassing*>(data);
  if (message == WM_COMMAND && LOWORD(wparam) == IDCANCEL) {
    EndDialog(dialog, IDCANCEL);
    return 0;
  }
  if (message == WM_NCDESTROY) subclassing->remove(dialog, cancel_dismisses, id);
  return subclassing->call_default(dialog, message, wparam, lparam);
}

HRESULT CALLBACK on_dialog_notification(HWND dialog, UINT notification, WPARAM, LPARAM,
                                        LONG_PTR data) {
  const auto* subclassing = reinterpret_cast<const Subclassing*>(data);
  if (notification == TDN_CREATED && subclassing->set && subclassing->remove &&
      subclassing->call_default) {
    subclassing->set(dialog, cancel_dismisses, 1, reinterpret_cast<DWORD_PTR>(subclassing));
  }
  return S_OK;
}

}  // namespace

Result<QuestionAnswer> show_question(HWND owner, const Question& question) {
  const util::UniqueModule controls(LoadLibraryW(L"comctl32.dll"));
  const auto task_dialog = find_task_dialog(controls.get());
  if (task_dialog == nullptr) return fail("the task dialog is not available");
  const Subclassing subclassing{find<Subclassing::Set>(controls.get(), "SetWindowSubclass"),
                                find<Subclassing::Remove>(controls.get(), "RemoveWindowSubclass"),
                                find<Subclassing::Default>(controls.get(), "DefSubclassProc")};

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
  config.pfCallback = on_dialog_notification;
  config.lpCallbackData = reinterpret_cast<LONG_PTR>(&subclassing);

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
