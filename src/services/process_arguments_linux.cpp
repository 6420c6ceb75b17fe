#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "services/process_arguments.h"

namespace tavelmir::services {

std::vector<std::string> process_arguments() {
  // The kernel's copy: NUL-terminated arguments, exactly as exec received them.
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find('\0', start);
    const std::size_t stop = end == std::string::npos ? bytes.size() : end;
    arguments.emplace_back(bytes, start, stop - start);
    start = stop + 1;
  }
  return arguments;
}

}  // namespace tavelmir::services
