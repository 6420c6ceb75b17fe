// The process's own argument vector as UTF-8, program path first.
#pragma once

#include <string>
#include <vector>

namespace tavelmir::services {
std::vector<std::string> process_arguments();
}  // namespace tavelmir::services
