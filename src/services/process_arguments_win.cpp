#include <windows.h>
// The shell's headers after windows.h.
#include <shellapi.h>

#include <string>
#include <vector>

#include "services/process_arguments.h"
#include "util/handles_win.h"
#include "util/text_win.h"

namespace tavelmir::services {

std::vector<std::string> process_arguments() {
  // The wide command line split as Windows splits it, each argument turned into UTF-8.
  int count = 0;
  const util::LocalMemory<LPWSTR> wide(CommandLineToArgvW(GetCommandLineW(), &count));
  std::vector<std::string> arguments;
  if (!wide) return arguments;
  arguments.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) arguments.push_back(util::to_utf8(wide.get()[i]));
  return arguments;
}

}  // namespace tavelmir::services
