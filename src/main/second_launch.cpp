#include "main/second_launch.h"

#include "navigation/main_window.h"

namespace tavelmir::shell {

void on_second_launch(const platform::App& app, std::span<const std::string> /*arguments*/,
                      std::string_view /*working_directory*/) {
  navigation::focus_main_window(app);
}

}  // namespace tavelmir::shell
