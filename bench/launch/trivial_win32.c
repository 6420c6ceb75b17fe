/* The cheapest Win32 GUI program: it ends at once with status 0. A later launch of the
   shell is compared with it under Wine, where starting any process has a fixed cost. */
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show) {
  (void)instance;
  (void)previous;
  (void)command_line;
  (void)show;
  return 0;
}
