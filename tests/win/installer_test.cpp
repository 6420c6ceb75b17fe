// The Windows installer run silently in the test's Wine prefix and read back through the
// Win32 API: its files, its registry entries and nothing else, a second run, the
// uninstaller, and the installed program opening a link.
#include <windows.h>
// After windows.h.
#include <shellapi.h>

#include <fstream>
#include <iterator>

#include "shell_fixture.h"
#include "support/registry.h"
#include "util/handles_win.h"

namespace tavelmir::test {
namespace {

namespace protocol = webview2_double;

constexpr const wchar_t* SCHEME_KEY = L"Software\\Classes\\tavelmir";
constexpr const wchar_t* STORY_LINK = L"tavelmir://open/story?id=42";
constexpr std::chrono::milliseconds INSTALL_TIMEOUT = 120s;

std::string file_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a command line and waits for its end; none when it cannot start or does not end.
std::optional<DWORD> run(std::wstring command_line, std::chrono::milliseconds timeout) {
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &info)) {
    return std::nullopt;
  }
  const util::UniqueHandle thread(info.hThread);
  const util::UniqueHandle process(info.hProcess);
  if (WaitForSingleObject(process.get(), static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) {
    TerminateProcess(process.get(), 99);
    return std::nullopt;
  }
  DWORD code = 0;
  GetExitCodeProcess(process.get(), &code);
  return code;
}

// The uninstaller runs from a copy in a "~nsu*.tmp" folder of the temporary folder, which
// stays behind until Windows restarts; the prefix is kept between runs, so they go here.
void remove_uninstaller_copies() {
  wchar_t temp[MAX_PATH + 1] = {};
  if (GetTempPathW(MAX_PATH + 1, temp) == 0) return;
  std::vector<std::filesystem::path> copies;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(temp, ignored)) {
    const std::wstring name = entry.path().filename().wstring();
    if (name.starts_with(L"~nsu") && name.ends_with(L".tmp")) copies.push_back(entry.path());
  }
  for (const auto& copy : copies) {
    // The copy may still be ending.
    eventually(
        [&] {
          std::filesystem::remove_all(copy, ignored);
          return !std::filesystem::exists(copy, ignored);
        },
        10s);
  }
}

class Installer : public testing::Test {
 protected:
  // A folder with a space in its name: the command line must quote it.
  std::filesystem::path target() const { return folder_.path() / "Tavelmir Desktop"; }
  std::filesystem::path installed_program() const { return target() / "tavelmir-desktop.exe"; }

  // NSIS wants /D last and unquoted.
  void install() {
    const auto status = run(L"\"" + std::filesystem::path(TAVELMIR_INSTALLER).wstring() +
                                L"\" /S /D=" + target().wstring(),
                            INSTALL_TIMEOUT);
    ASSERT_TRUE(status.has_value()) << "the installer did not end";
    ASSERT_EQ(*status, 0u);
  }

  std::optional<RegistryTree> entries() const {
    return read_registry_tree(HKEY_CURRENT_USER, SCHEME_KEY);
  }

  void expect_installed() {
    EXPECT_EQ(entries(), expected_scheme_entries(installed_program().wstring()))
        << describe(entries());
    EXPECT_FALSE(registry_key_exists(HKEY_LOCAL_MACHINE, SCHEME_KEY, KEY_WOW64_64KEY));
    EXPECT_FALSE(registry_key_exists(HKEY_LOCAL_MACHINE, SCHEME_KEY, KEY_WOW64_32KEY));
    EXPECT_EQ(file_bytes(installed_program()), file_bytes(TAVELMIR_DESKTOP_EXE));
    EXPECT_EQ(file_bytes(target() / "WebView2Loader.dll"),
              file_bytes(TAVELMIR_WEBVIEW2_DOUBLE_DLL));
  }

  // The user's own entries, if any, come back after the test.
  RegistryRestorer scheme_{HKEY_CURRENT_USER, SCHEME_KEY};
  TempFolder folder_;
};

TEST_F(Installer, InstallsTheProgramAndRegistersTheSchemeForTheUserOnly) {
  delete_registry_tree(HKEY_CURRENT_USER, SCHEME_KEY);
  install();
  expect_installed();
  // A second run leaves the same.
  install();
  expect_installed();
}

TEST_F(Installer, UninstallerRemovesTheEntriesAndTheFiles) {
  install();
  ASSERT_TRUE(std::filesystem::exists(target() / "uninstall.exe"));
  // The uninstaller copies itself away and goes on from there, so its files and keys
  // disappear a little after the first process has ended.
  const auto status =
      run(L"\"" + (target() / "uninstall.exe").wstring() + L"\" /S", INSTALL_TIMEOUT);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0u);
  EXPECT_TRUE(eventually(
      [&] {
        return !registry_key_exists(HKEY_CURRENT_USER, SCHEME_KEY) &&
               !std::filesystem::exists(target());
      },
      INSTALL_TIMEOUT))
      << describe(entries()) << "folder there: " << std::filesystem::exists(target());
  EXPECT_FALSE(std::filesystem::exists(installed_program()));
  EXPECT_FALSE(std::filesystem::exists(target() / "WebView2Loader.dll"));
  remove_uninstaller_copies();
}

class InstalledProgram : public Installer {
 protected:
  void SetUp() override {
    forget_window_state();
    install();
    log_ = folder_.path() / "webview2.log";
  }

  // The start page first, then the story the link names.
  void expect_start_page_then_story() {
    const std::string start =
        std::string(protocol::LOG_NAVIGATE) + std::string(build::SERVICE_ORIGIN) + "/";
    const std::string story = start + "story/42";
    ASSERT_TRUE(eventually([&] { return has_line(log_, story); }, STARTUP_TIMEOUT))
        << "no '" << story << "' in the double's log";
    std::vector<std::string> navigations;
    for (const auto& line : read_lines(log_)) {
      if (line.starts_with(protocol::LOG_NAVIGATE)) navigations.push_back(line);
    }
    EXPECT_EQ(navigations, (std::vector<std::string>{start, story}));
  }

  std::filesystem::path log_;
};

TEST_F(InstalledProgram, StartedWithALinkShowsTheStory) {
  auto shell = ShellProcess::start(installed_program(), {{protocol::LOG_VARIABLE, log_.wstring()}},
                                   {STORY_LINK});
  ASSERT_TRUE(shell.has_value());
  expect_start_page_then_story();
  HWND window = wait_for_window(shell->id(), L"Tavelmir", STARTUP_TIMEOUT);
  ASSERT_NE(window, nullptr);
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(shell->wait_for_exit(STARTUP_TIMEOUT), std::optional<DWORD>(0));
}

TEST_F(InstalledProgram, OpeningALinkThroughWindowsStartsIt) {
  // Windows reads the handler through HKEY_CLASSES_ROOT; under Wine the mirror shows the
  // installer's per-user entries there.
  ClassesRootMirror view(L"tavelmir");
  SetEnvironmentVariableW(protocol::LOG_VARIABLE, log_.c_str());
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = STORY_LINK;
  info.nShow = SW_SHOWNORMAL;
  const BOOL opened = ShellExecuteExW(&info);
  SetEnvironmentVariableW(protocol::LOG_VARIABLE, nullptr);
  ASSERT_TRUE(opened) << GetLastError();
  const util::UniqueHandle process(info.hProcess);
  ASSERT_TRUE(process);
  expect_start_page_then_story();
  HWND window = wait_for_window(GetProcessId(process.get()), L"Tavelmir", STARTUP_TIMEOUT);
  EXPECT_NE(window, nullptr);
  if (window != nullptr) PostMessageW(window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process.get(), 60000) != WAIT_OBJECT_0) {
    TerminateProcess(process.get(), 99);
    WaitForSingleObject(process.get(), 10000);
  }
}

}  // namespace
}  // namespace tavelmir::test
