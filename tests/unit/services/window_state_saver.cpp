// Saves window states in a loop until it is killed: state N, N + 1, N + 2, ... into the
// window-state file of a folder. Used by the crash-safety test.
// Usage: window_state_saver FOLDER FIRST_STATE
#include <cstdlib>
#include <string>

#include "services/window_state_file.h"
#include "services/window_state_saver_states.h"
#include "services/window_state_writer.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::filesystem::path folder = argv[1];
  for (long state = std::strtol(argv[2], nullptr, 10);; ++state) {
    const std::string bytes =
        tavelmir::services::serialize_window_states(tavelmir::testing::saver_state(state));
    if (!tavelmir::services::replace_file(folder, tavelmir::services::WINDOW_STATE_FILE_NAME,
                                          bytes)) {
      return 1;
    }
  }
}
