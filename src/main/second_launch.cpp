#include "main/second_launch.h"

#include "navigation/main_window.h"

namespace tavelmir::shell {

void on_second_launch(const platform::App& app, std::span<const std::string> /*arguments*/,
                      std::string_view /*working_directory*/, std::string_view activation_token) {
  navigation::focus_main_window(app, activation_token);
}

}  // namespace tavelmir::shell
