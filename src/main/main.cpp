// The Tavelmir desktop executable: the shell on this system's native back end.
#include "main/shell.h"

int main() { return tavelmir::shell::run_shell(tavelmir::platform::make_native_backend()); }
