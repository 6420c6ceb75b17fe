/* What a later launch of the shell cannot do without: open the instance mutex, find the
   running instance's listener window and send it a WM_COPYDATA payload of a link's size,
   waiting for the answer. The payload carries a tag the listener ignores, so the running
   instance does no more than answer. A later launch of the shell is compared with it under
   Wine; it ends with status 0. */
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show) {
  (void)instance;
  (void)previous;
  (void)command_line;
  (void)show;
  HANDLE mutex = CreateMutexW(NULL, TRUE, L"app.tavelmir.desktop-sim");
  if (mutex == NULL || GetLastError() != ERROR_ALREADY_EXISTS) return 1;
  HWND listener = FindWindowW(L"app.tavelmir.desktop-sic", L"app.tavelmir.desktop-siw");
  if (listener == NULL) return 2;
  static char payload[] = "C:\\users\\bench\0tavelmir-desktop.exe\0tavelmir://open/story?id=7";
  COPYDATASTRUCT data;
  data.dwData = 0; /* not the shell's tag */
  data.cbData = sizeof payload;
  data.lpData = payload;
  DWORD process = 0;
  GetWindowThreadProcessId(listener, &process);
  if (process != 0) AllowSetForegroundWindow(process);
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutW(listener, WM_COPYDATA, 0, (LPARAM)&data, SMTO_ABORTIFHUNG, 5000,
                           &answer)) {
    return 3;
  }
  CloseHandle(mutex);
  return 0;
}
