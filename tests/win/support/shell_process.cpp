#include "support/shell_process.h"

#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <utility>

#include "webview2_double/double_protocol.h"

namespace tavelmir::test {
namespace {

std::filesystem::path known_folder(const KNOWNFOLDERID& id) {
  util::CoTaskMemory<wchar_t> path;
  if (FAILED(SHGetKnownFolderPath(id, 0, nullptr, path.put())) || !path) return {};
  return path.get();
}

struct WindowSearch {
  DWORD process_id;
  std::wstring_view title;
  HWND found = nullptr;
};

BOOL CALLBACK match_window(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<WindowSearch*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search->process_id) return TRUE;
  wchar_t title[256] = {};
  const int length = GetWindowTextW(window, title, 256);
  if (search->title.empty() || std::wstring_view(title, length) == search->title) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

// One argument as CommandLineToArgvW reads it back: in double quotes, with the
// backslashes before a quote (or before the closing quote) doubled and quotes escaped.
std::wstring command_line_argument(std::wstring_view argument) {
  std::wstring text = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    text.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    text += c;
  }
  text.append(backslashes * 2, L'\\');
  return text + L"\"";
}

HWND find_window(DWORD process_id, std::wstring_view title) {
  WindowSearch search{process_id, title};
  EnumWindows(&match_window, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace

std::filesystem::path install_shell(const std::filesystem::path& folder, bool with_loader) {
  const std::filesystem::path program = folder / "tavelmir-desktop.exe";
  std::filesystem::copy_file(TAVELMIR_DESKTOP_EXE, program);
  if (with_loader) {
    std::filesystem::copy_file(TAVELMIR_WEBVIEW2_DOUBLE_DLL, folder / "WebView2Loader.dll");
  }
  return program;
}

void forget_window_state() {
  std::error_code ignored;
  std::filesystem::remove(
      known_folder(FOLDERID_RoamingAppData) / "app.tavelmir.desktop" / ".window-state.json",
      ignored);
}

std::optional<ShellProcess> ShellProcess::start(
    const std::filesystem::path& program,
    const std::vector<std::pair<std::wstring, std::wstring>>& variables,
    const std::vector<std::wstring>& arguments, const std::filesystem::path& error_output) {
  for (const auto& [name, value] : variables) SetEnvironmentVariableW(name.c_str(), value.c_str());
  std::wstring command_line = L"\"" + program.wstring() + L"\"";
  for (const auto& argument : arguments) command_line += L" " + command_line_argument(argument);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  util::UniqueFile errors;
  if (!error_output.empty()) {
    SECURITY_ATTRIBUTES inherited{sizeof(inherited), nullptr, TRUE};
    errors = util::UniqueFile(CreateFileW(error_output.c_str(), FILE_APPEND_DATA,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                          OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!errors) return std::nullopt;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdError = errors.get();
  }
  PROCESS_INFORMATION info{};
  const BOOL started =
      CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, errors ? TRUE : FALSE,
                     0, nullptr, program.parent_path().c_str(), &startup, &info);
  // The variables are for the child only.
  for (const auto& [name, value] : variables) SetEnvironmentVariableW(name.c_str(), nullptr);
  if (!started) return std::nullopt;
  const util::UniqueHandle thread(info.hThread);
  return ShellProcess(info.hProcess, info.dwProcessId);
}

ShellProcess::~ShellProcess() {
  if (!process_) return;
  if (WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_.get(), 99);
    WaitForSingleObject(process_.get(), 10000);
  }
}

std::optional<DWORD> ShellProcess::wait_for_exit(std::chrono::milliseconds timeout) {
  if (WaitForSingleObject(process_.get(), static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) {
    return std::nullopt;
  }
  DWORD code = 0;
  GetExitCodeProcess(process_.get(), &code);
  return code;
}

HWND wait_for_window(DWORD process_id, std::wstring_view title, std::chrono::milliseconds timeout) {
  HWND found = nullptr;
  eventually([&] { return (found = find_window(process_id, title)) != nullptr; }, timeout);
  return found;
}

std::vector<HWND> visible_windows_of_class(DWORD process_id, std::wstring_view class_name) {
  struct Search {
    DWORD process;
    std::wstring_view class_name;
    std::vector<HWND> found;
  } search{process_id, class_name, {}};
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto* search = reinterpret_cast<Search*>(data);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        wchar_t name[64] = {};
        GetClassNameW(window, name, static_cast<int>(std::size(name)));
        if (owner == search->process && IsWindowVisible(window) &&
            std::wstring_view(name) == search->class_name) {
          search->found.push_back(window);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND wait_for_double(DWORD process_id, std::chrono::milliseconds timeout) {
  namespace protocol = webview2_double;
  HWND found = nullptr;
  eventually(
      [&] {
        for (HWND window = nullptr;;) {
          window = FindWindowExW(HWND_MESSAGE, window, protocol::CONTROL_WINDOW_CLASS,
                                 protocol::CONTROL_WINDOW_TITLE);
          if (window == nullptr) return false;
          DWORD owner = 0;
          GetWindowThreadProcessId(window, &owner);
          if (owner == process_id) {
            found = window;
            return true;
          }
        }
      },
      timeout);
  return found;
}

LRESULT send_to_double(HWND control, std::uintptr_t request, std::string_view uri) {
  COPYDATASTRUCT data{};
  data.dwData = request;
  data.cbData = static_cast<DWORD>(uri.size());
  data.lpData = const_cast<char*>(uri.data());
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutW(control, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                           SMTO_ABORTIFHUNG, 30000, &answer)) {
    return -1;
  }
  return static_cast<LRESULT>(answer);
}

}  // namespace tavelmir::test
