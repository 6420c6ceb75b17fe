// What the running instance does when a later launch hands its command line over.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/app.h"

namespace tavelmir::shell {

// Brings the main window forward, with the launcher's activation token when there is one.
// A link among the arguments has already reached the page through the deep-link facility;
// the arguments and directory are not used here.
void on_second_launch(const platform::App& app, std::span<const std::string> arguments,
                      std::string_view working_directory, std::string_view activation_token);

}  // namespace tavelmir::shell
