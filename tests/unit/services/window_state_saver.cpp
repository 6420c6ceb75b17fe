// Saves window states in a loop until it is killed: state N, N + 1, N + 2, ... into the
// window-state file of a folder. Used by the crash-safety test.
// Usage: window_state_saver FOLDER FIRST_STATE [--announce]
// With --announce it writes "ready" to its standard output before the first save, so a test
// can time its kill from the saver's start rather than from the process's, which a loaded
// machine or a sanitizer build can stretch past any fixed delay.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "services/window_state_file.h"
#include "services/window_state_saver_states.h"
#include "services/window_state_writer.h"

int main(int argc, char** argv) {
  if (argc != 3 && !(argc == 4 && std::string_view(argv[3]) == "--announce")) return 2;
  const std::filesystem::path folder = argv[1];
  if (argc == 4 && (std::fputs("ready\n", stdout) < 0 || std::fflush(stdout) != 0)) return 3;
  for (long state = std::strtol(argv[2], nullptr, 10);; ++state) {
    const std::string bytes =
        tavelmir::services::serialize_window_states(tavelmir::testing::saver_state(state));
    if (!tavelmir::services::replace_file(folder, tavelmir::services::WINDOW_STATE_FILE_NAME,
                                          bytes)) {
      return 1;
    }
  }
}
