// TaskDialogIndirect, looked up at run time: it lives only in version 6 of the common
// controls, which the program's manifest selects.
#pragma once

#include <windows.h>
// commctrl.h after windows.h.
#include <commctrl.h>

namespace tavelmir::platform::win32 {

using TaskDialogIndirectFunction = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

// The function in `controls` (a loaded comctl32.dll), or null where that version lacks it.
inline TaskDialogIndirectFunction find_task_dialog(HMODULE controls) {
  if (controls == nullptr) return nullptr;
  return reinterpret_cast<TaskDialogIndirectFunction>(
      reinterpret_cast<void*>(GetProcAddress(controls, "TaskDialogIndirect")));
}

}  // namespace tavelmir::platform::win32
