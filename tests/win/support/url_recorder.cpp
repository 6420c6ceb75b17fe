// A stand-in default handler: registered for a URL scheme, it appends one line to the log
// beside itself (same name, ".log") holding its arguments after the program path, separated
// by tabs, and ends. Tests read the log to see exactly what the shell handed to Windows.
#include <windows.h>
// After windows.h.
#include <shellapi.h>

#include <string>

#include "util/handles_win.h"
#include "util/module_path_win.h"
#include "util/text_win.h"

namespace {

using tavelmir::util::LocalMemory;
using tavelmir::util::UniqueFile;

std::wstring log_path() {
  std::wstring path = tavelmir::util::module_path().value_or(L"");
  if (path.empty()) return {};
  const std::size_t dot = path.find_last_of(L'.');
  const std::size_t slash = path.find_last_of(L"\\/");
  if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash)) path.resize(dot);
  return path + L".log";
}

// Opened without sharing, so that recorders started at the same time write one whole
// line each; a writer that finds the file busy tries again for a few seconds.
UniqueFile open_exclusively(const std::wstring& path) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    UniqueFile file(CreateFileW(path.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file) return file;
    if (GetLastError() != ERROR_SHARING_VIOLATION) return {};
    Sleep(25);
  }
  return {};
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  int count = 0;
  const LocalMemory<LPWSTR> arguments(CommandLineToArgvW(GetCommandLineW(), &count));
  if (!arguments) return 1;
  std::string line;
  for (int i = 1; i < count; ++i) {
    if (i > 1) line += '\t';
    line += tavelmir::util::to_utf8(arguments.get()[i]);
  }
  line += '\n';

  const UniqueFile file = open_exclusively(log_path());
  if (!file) return 2;
  DWORD written = 0;
  const BOOL ok =
      WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  return ok && written == line.size() ? 0 : 3;
}
