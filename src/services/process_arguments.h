// The process's own argument vector as UTF-8, program path first.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tavelmir::services {

std::vector<std::string> process_arguments();

// Where a facility takes the launch's arguments from: process_arguments when empty, a
// test's own list otherwise.
using ArgumentSource = std::function<std::vector<std::string>()>;

// The arguments `source` gives, or the process's own when it is empty.
inline std::vector<std::string> arguments_from(const ArgumentSource& source) {
  return source ? source() : process_arguments();
}

}  // namespace tavelmir::services
