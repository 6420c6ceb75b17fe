// The Windows installer run silently in the test's Wine prefix and read back through the
// Win32 API: its files, its registry entries and nothing else, the Start-menu shortcut and
// its identity, a second run, an upgrade over a running copy, the uninstaller with and
// without the profile, and the installed program opening a link.
#include <windows.h>
// After windows.h.
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>

#include "shell_fixture.h"
#include "support/registry.h"
#include "util/handles_win.h"
#include "util/text_win.h"

namespace tavelmir::test {
namespace {

namespace protocol = webview2_double;

constexpr const wchar_t* SCHEME_KEY = L"Software\\Classes\\tavelmir";
constexpr const wchar_t* UNINSTALL_KEY =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\app.tavelmir.desktop";
constexpr const wchar_t* APP_ID = L"app.tavelmir.desktop";
const std::string UI_TRACE = "tavelmir ui: ";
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

std::filesystem::path known_folder(REFKNOWNFOLDERID id) {
  util::CoTaskMemory<wchar_t> path;
  if (FAILED(SHGetKnownFolderPath(id, 0, nullptr, path.put())) || !path) return {};
  return std::filesystem::path(path.get());
}

std::filesystem::path start_menu_shortcut() {
  return known_folder(FOLDERID_Programs) / "Tavelmir.lnk";
}

// The shortcut's target, as the shell reads it.
std::wstring shortcut_target(const std::filesystem::path& link) {
  const util::ComInitialization com(COINIT_APARTMENTTHREADED);
  IShellLinkW* shell_link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&shell_link)))) {
    return L"<no shell link>";
  }
  std::wstring target = L"<unreadable>";
  IPersistFile* file = nullptr;
  if (SUCCEEDED(shell_link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    wchar_t path[MAX_PATH] = {};
    if (SUCCEEDED(file->Load(link.c_str(), STGM_READ)) &&
        SUCCEEDED(shell_link->GetPath(path, MAX_PATH, nullptr, 0))) {
      target = path;
    }
    file->Release();
  }
  shell_link->Release();
  return target;
}

// The System.AppUserModel.ID a shortcut carries, read straight from its property store
// block: the property set's id, then the value with property id 5 as a counted UTF-16
// string.
std::wstring shortcut_app_id(const std::filesystem::path& link) {
  const std::string bytes = file_bytes(link);
  const std::string format("1SPS\x55\x28\x4C\x9F\x79\x9F\x39\x4B\xA8\xD0\xE1\xD4\x2D\xE1\xD5\xF3",
                           20);
  const std::size_t at = bytes.find(format);
  if (at == std::string::npos || bytes.size() < at + 20 + 17) return L"<none>";
  const auto u32 = [&](std::size_t offset) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
  };
  const std::size_t value = at + 20;
  if (u32(value + 4) != 5 || bytes[value + 9] != 0x1F) return L"<another property>";
  const std::uint32_t length = u32(value + 13);
  if (length == 0 || bytes.size() < value + 17 + 2 * length) return L"<cut>";
  std::wstring text(length - 1, L'\0');
  std::memcpy(text.data(), bytes.data() + value + 17, 2 * (length - 1));
  return text;
}

RegistryValue dword_value(DWORD number) {
  RegistryValue value{REG_DWORD, std::vector<BYTE>(4)};
  std::memcpy(value.data.data(), &number, 4);
  return value;
}

// The trace lines of a shell's standard error, without the prefix.
std::vector<std::string> ui_trace(const std::filesystem::path& errors) {
  std::vector<std::string> found;
  for (std::string line : read_lines(errors)) {
    if (line.ends_with('\r')) line.pop_back();
    if (line.starts_with(UI_TRACE)) found.push_back(line.substr(UI_TRACE.size()));
  }
  return found;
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
    // The Start-menu shortcut, with the program's identity; no desktop one unless chosen.
    EXPECT_EQ(shortcut_target(start_menu_shortcut()), installed_program().wstring());
    EXPECT_EQ(shortcut_app_id(start_menu_shortcut()), APP_ID);
    EXPECT_FALSE(std::filesystem::exists(known_folder(FOLDERID_Desktop) / "Tavelmir.lnk"));
    expect_uninstall_entry();
  }

  void expect_uninstall_entry() {
    const auto entry = read_registry_tree(HKEY_CURRENT_USER, UNINSTALL_KEY);
    ASSERT_TRUE(entry.has_value()) << "no Uninstall entry";
    ASSERT_EQ(entry->size(), 1u) << describe(entry);
    auto values = entry->at(L"");
    const std::wstring uninstaller = L"\"" + (target() / "uninstall.exe").wstring() + L"\"";
    // A few kilobytes at least, and the files are a few megabytes at most.
    ASSERT_TRUE(values.contains(L"EstimatedSize")) << describe(entry);
    const RegistryValue size = values.at(L"EstimatedSize");
    ASSERT_EQ(size.type, static_cast<DWORD>(REG_DWORD));
    DWORD kilobytes = 0;
    std::memcpy(&kilobytes, size.data.data(), 4);
    EXPECT_GT(kilobytes, 100u);
    EXPECT_LT(kilobytes, 200u * 1024);
    values.erase(L"EstimatedSize");
    const std::map<std::wstring, RegistryValue> expected = {
        {L"DisplayName", string_value(L"Tavelmir")},
        {L"DisplayVersion", string_value(L"0.1.0")},
        {L"Publisher", string_value(L"Tavelmir Studios")},
        {L"DisplayIcon", string_value(installed_program().wstring() + L",0")},
        {L"InstallLocation", string_value(target().wstring())},
        {L"UninstallString", string_value(uninstaller)},
        {L"QuietUninstallString", string_value(uninstaller + L" /S")},
        {L"NoModify", dword_value(1)},
        {L"NoRepair", dword_value(1)},
    };
    EXPECT_EQ(values, expected) << describe(entry);
  }

  // The user's own entries, if any, come back after the test.
  RegistryRestorer scheme_{HKEY_CURRENT_USER, SCHEME_KEY};
  RegistryRestorer uninstall_entry_{HKEY_CURRENT_USER, UNINSTALL_KEY};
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

// The installer's dialogs (class #32770) on screen: its own and any message box it shows.
std::vector<HWND> dialogs_of(DWORD process) { return visible_windows_of_class(process, L"#32770"); }

std::wstring text_of(HWND window) {
  wchar_t text[1024] = {};
  GetWindowTextW(window, text, 1024);
  return text;
}

// The installer as a user runs it: through its pages with the button a user would press
// (control 1: "Next", "Install", "Close"), answering what it asks on the way. Gives the
// text of every message box it showed.
class InteractiveInstall : public Installer {
 protected:
  std::vector<std::wstring> click_through(HANDLE process, DWORD id) {
    std::vector<std::wstring> boxes;
    std::set<HWND> answered;
    HWND main = nullptr;
    EXPECT_TRUE(eventually(
        [&] {
          const auto dialogs = dialogs_of(id);
          if (!dialogs.empty()) main = dialogs.front();
          return main != nullptr;
        },
        STARTUP_TIMEOUT));
    if (main == nullptr) return boxes;
    for (const std::wstring_view button : {L"&Next >", L"&Install", L"&Close"}) {
      // Until the page with that button shows, answering the boxes that come up meanwhile.
      const bool shown = eventually(
          [&] {
            for (HWND dialog : dialogs_of(id)) {
              if (dialog == main || !answered.insert(dialog).second) continue;
              wchar_t text[1024] = {};
              GetDlgItemTextW(dialog, 0xFFFF, text, 1024);
              boxes.emplace_back(text);
              SendMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
            }
            HWND next = GetDlgItem(main, 1);
            return text_of(next) == button && IsWindowEnabled(next);
          },
          INSTALL_TIMEOUT);
      EXPECT_TRUE(shown) << "no page with " << util::to_utf8(std::wstring(button));
      if (!shown) return boxes;
      SendMessageW(GetDlgItem(main, 1), BM_CLICK, 0, 0);
    }
    EXPECT_EQ(WaitForSingleObject(process, static_cast<DWORD>(INSTALL_TIMEOUT.count())),
              WAIT_OBJECT_0);
    return boxes;
  }
};

TEST_F(InteractiveInstall, SaysWhereTheWebView2RuntimeIsObtainedOnlyWhenThereIsNone) {
  const struct {
    const wchar_t* environment_result;  // the double's answer: a failure means no runtime
    bool note;
  } cases[] = {{L"0x80070002", true}, {nullptr, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note ? "no runtime" : "a runtime");
    SetEnvironmentVariableW(protocol::ENVIRONMENT_RESULT_VARIABLE, c.environment_result);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    std::wstring command = L"\"" + std::filesystem::path(TAVELMIR_INSTALLER).wstring() + L"\" /D=" +
                           target().wstring();
    const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0,
                                        nullptr, nullptr, &startup, &info);
    SetEnvironmentVariableW(protocol::ENVIRONMENT_RESULT_VARIABLE, nullptr);
    ASSERT_TRUE(started);
    const util::UniqueHandle thread(info.hThread);
    const util::UniqueHandle process(info.hProcess);
    const auto boxes = click_through(process.get(), info.dwProcessId);
    if (c.note) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_NE(boxes.front().find(L"WebView2 Runtime"), std::wstring::npos);
      EXPECT_NE(boxes.front().find(L"https://developer.microsoft.com/microsoft-edge/webview2/"),
                std::wstring::npos)
          << util::to_utf8(boxes.front());
    } else {
      // The installation had ended (its Close button) with no box on the way.
      EXPECT_EQ(boxes, std::vector<std::wstring>());
    }
    if (WaitForSingleObject(process.get(), 0) != WAIT_OBJECT_0) TerminateProcess(process.get(), 99);
    EXPECT_TRUE(std::filesystem::exists(installed_program()));
  }
}

// The user's profile (the web view's sign-in) and settings (window state, permissions).
std::vector<std::filesystem::path> profile_markers() {
  return {known_folder(FOLDERID_LocalAppData) / APP_ID / "marker",
          known_folder(FOLDERID_RoamingAppData) / APP_ID / "marker"};
}

class Uninstaller : public Installer {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(install());
    ASSERT_TRUE(std::filesystem::exists(target() / "uninstall.exe"));
    for (const auto& marker : profile_markers()) {
      std::filesystem::create_directories(marker.parent_path());
      std::ofstream(marker) << "kept";
    }
  }
  void TearDown() override {
    std::error_code ignored;
    for (const auto& marker : profile_markers()) std::filesystem::remove(marker, ignored);
    remove_uninstaller_copies();
  }

  // The uninstaller copies itself away and goes on from there, so its files and keys
  // disappear a little after the first process has ended.
  void uninstall(const std::wstring& options) {
    const auto status =
        run(L"\"" + (target() / "uninstall.exe").wstring() + L"\" " + options, INSTALL_TIMEOUT);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0u);
    EXPECT_TRUE(eventually(
        [&] {
          return !registry_key_exists(HKEY_CURRENT_USER, SCHEME_KEY) &&
                 !registry_key_exists(HKEY_CURRENT_USER, UNINSTALL_KEY) &&
                 !std::filesystem::exists(target());
        },
        INSTALL_TIMEOUT))
        << describe(entries()) << "folder there: " << std::filesystem::exists(target());
    EXPECT_FALSE(std::filesystem::exists(installed_program()));
    EXPECT_FALSE(std::filesystem::exists(target() / "WebView2Loader.dll"));
    EXPECT_FALSE(std::filesystem::exists(start_menu_shortcut()));
  }
};

TEST_F(Uninstaller, RemovesTheEntriesTheShortcutAndTheFilesButKeepsTheProfile) {
  ASSERT_NO_FATAL_FAILURE(uninstall(L"/S"));
  for (const auto& marker : profile_markers()) {
    EXPECT_TRUE(std::filesystem::exists(marker)) << marker.string();
  }
}

TEST_F(Uninstaller, EndsARunningCopyFirst) {
  const auto log = folder_.path() / "webview2.log";
  auto shell = ShellProcess::start(installed_program(), {{protocol::LOG_VARIABLE, log.wstring()}});
  ASSERT_TRUE(shell.has_value());
  const std::string start =
      std::string(protocol::LOG_NAVIGATE) + std::string(build::SERVICE_ORIGIN) + "/";
  ASSERT_TRUE(eventually([&] { return has_line(log, start); }, STARTUP_TIMEOUT));
  // Its files could not go while it runs.
  ASSERT_NO_FATAL_FAILURE(uninstall(L"/S"));
  EXPECT_EQ(shell->wait_for_exit(STARTUP_TIMEOUT), std::optional<DWORD>(0));
}

TEST_F(Uninstaller, RemovesTheProfileWhenAsked) {
  ASSERT_NO_FATAL_FAILURE(uninstall(L"/S /REMOVEPROFILE"));
  // The uninstaller's copy may still be removing them when the program's folder is gone.
  for (const auto& marker : profile_markers()) {
    EXPECT_TRUE(
        eventually([&] { return !std::filesystem::exists(marker.parent_path()); }, INSTALL_TIMEOUT))
        << marker.string();
  }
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

// Another window titled Tavelmir than `other`'s, once there is one.
HWND wait_for_other_window(HWND other) {
  HWND found = nullptr;
  eventually(
      [&] {
        found = nullptr;
        for (HWND window = FindWindowW(nullptr, L"Tavelmir"); window != nullptr;
             window = FindWindowExW(nullptr, window, nullptr, L"Tavelmir")) {
          if (window != other && IsWindowVisible(window)) found = window;
        }
        return found != nullptr;
      },
      STARTUP_TIMEOUT);
  return found;
}

// What an older version looks like here: the same program with bytes after its end, which
// Windows does not read.
void make_older(const std::filesystem::path& program) {
  std::ofstream(program, std::ios::binary | std::ios::app) << "older";
}

TEST_F(InstalledProgram, AnInstallationOverTheRunningCopyEndsItWithItsStateAndStartsItAgain) {
  make_older(installed_program());
  const std::string older = file_bytes(installed_program());
  const auto errors = folder_.path() / "shell-stderr.log";
  auto shell = ShellProcess::start(
      installed_program(), {{protocol::LOG_VARIABLE, log_.wstring()}, {L"TAVELMIR_UI_TRACE", L"1"}},
      {}, errors);
  ASSERT_TRUE(shell.has_value());
  HWND window = wait_for_window(shell->id(), L"Tavelmir", STARTUP_TIMEOUT);
  ASSERT_NE(window, nullptr);
  // The identity the program gave its process is the shortcut's.
  const auto trace = ui_trace(errors);
  EXPECT_NE(std::find(trace.begin(), trace.end(), "app user model id \"app.tavelmir.desktop\""),
            trace.end())
      << testing::PrintToString(trace);
  // A place of the user's own, which only the end of the session's kind saves.
  ASSERT_TRUE(SetWindowPos(window, nullptr, 123, 77, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
  ASSERT_TRUE(eventually(
      [&] {
        RECT outer{};
        GetWindowRect(window, &outer);
        return outer.left == 123 && outer.top == 77;
      },
      10s));

  install();
  EXPECT_EQ(shell->wait_for_exit(STARTUP_TIMEOUT), std::optional<DWORD>(0));
  const std::string state =
      file_bytes(known_folder(FOLDERID_RoamingAppData) / APP_ID / ".window-state.json");
  EXPECT_TRUE(std::regex_search(state, std::regex("\"x\": *123\\b")) &&
              std::regex_search(state, std::regex("\"y\": *77\\b")))
      << state;
  EXPECT_NE(file_bytes(installed_program()), older);
  expect_installed();
  EXPECT_FALSE(std::filesystem::exists(target() / "tavelmir-desktop.exe.old"));

  // The copy that was running is back, as the new version.
  HWND again = wait_for_other_window(window);
  ASSERT_NE(again, nullptr) << "the program was not started again";
  DWORD id = 0;
  GetWindowThreadProcessId(again, &id);
  const util::UniqueHandle process(
      OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
  ASSERT_TRUE(process);
  wchar_t image[MAX_PATH] = {};
  DWORD length = MAX_PATH;
  ASSERT_TRUE(QueryFullProcessImageNameW(process.get(), 0, image, &length));
  EXPECT_TRUE(std::filesystem::equivalent(image, installed_program())) << image;
  PostMessageW(again, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(process.get(), 60000), WAIT_OBJECT_0);
}

TEST_F(InstalledProgram, AReplacementThatFailsLeavesTheOldVersionWhole) {
  make_older(installed_program());
  const std::string older = file_bytes(installed_program());
  const std::string loader = file_bytes(target() / "WebView2Loader.dll");
  // The program cannot be moved aside (a folder holds the name it would get), after the
  // loader already was: the loader must go back too.
  const std::filesystem::path blocker = target() / "tavelmir-desktop.exe.old";
  std::filesystem::create_directory(blocker);
  const auto status = run(L"\"" + std::filesystem::path(TAVELMIR_INSTALLER).wstring() +
                              L"\" /S /D=" + target().wstring(),
                          INSTALL_TIMEOUT);
  ASSERT_TRUE(status.has_value()) << "the installer did not end";
  EXPECT_EQ(*status, 2u);
  EXPECT_EQ(file_bytes(installed_program()), older);
  EXPECT_EQ(file_bytes(target() / "WebView2Loader.dll"), loader);
  for (const char* left :
       {"tavelmir-desktop.exe.new", "WebView2Loader.dll.new", "WebView2Loader.dll.old"}) {
    EXPECT_FALSE(std::filesystem::exists(target() / left)) << left;
  }
  std::filesystem::remove(blocker);
  // The old version still starts.
  auto shell = ShellProcess::start(installed_program(), {{protocol::LOG_VARIABLE, log_.wstring()}});
  ASSERT_TRUE(shell.has_value());
  // Closed once it has started (a window closed during start-up ends it with 1).
  const std::string start =
      std::string(protocol::LOG_NAVIGATE) + std::string(build::SERVICE_ORIGIN) + "/";
  ASSERT_TRUE(eventually([&] { return has_line(log_, start); }, STARTUP_TIMEOUT));
  HWND window = wait_for_window(shell->id(), L"Tavelmir", STARTUP_TIMEOUT);
  ASSERT_NE(window, nullptr);
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(shell->wait_for_exit(STARTUP_TIMEOUT), std::optional<DWORD>(0));
}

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
