// No usable WebView2 runtime: the shell says so in its error dialog and ends without a
// window.
#include <windows.h>
// The common controls and the tool help snapshot after windows.h.
#include <commctrl.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <cwctype>
#include <memory>
#include <optional>

#include "shell_fixture.h"
#include "support/recording_handlers.h"

namespace tavelmir::test {
namespace {

constexpr const char* DOWNLOAD_PAGE = "https://developer.microsoft.com/microsoft-edge/webview2/";

BOOL CALLBACK collect_text(HWND child, LPARAM data) {
  wchar_t text[1024] = {};
  SendMessageTimeoutW(child, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                      5000, nullptr);
  *reinterpret_cast<std::wstring*>(data) += std::wstring(text) + L"\n";
  return TRUE;
}

// The texts of the dialog's controls, one per line.
std::wstring dialog_text(HWND dialog) {
  std::wstring text;
  EnumChildWindows(dialog, &collect_text, reinterpret_cast<LPARAM>(&text));
  return text;
}

std::wstring lower(std::wstring text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
  return text;
}

// The full paths of the modules named comctl32.dll that the process has loaded.
std::vector<std::wstring> loaded_common_controls(DWORD process_id) {
  std::vector<std::wstring> paths;
  util::UniqueFile snapshot(
      CreateToolhelp32Snapshot(TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32, process_id));
  if (!snapshot) return paths;
  MODULEENTRY32W module{};
  module.dwSize = sizeof(module);
  for (BOOL more = Module32FirstW(snapshot.get(), &module); more;
       more = Module32NextW(snapshot.get(), &module)) {
    if (lower(module.szModule) == L"comctl32.dll") paths.emplace_back(module.szExePath);
  }
  return paths;
}

struct ReleaseActivationContext {
  void operator()(HANDLE context) const { ReleaseActCtx(context); }
};

// The identity of the assembly that "comctl32.dll" comes from in the activation context
// Windows builds from a program's manifest (resource 1), as Windows does when it starts the
// program; none when the program has no manifest or the manifest does not name it.
std::optional<std::wstring> common_controls_assembly(const std::filesystem::path& program) {
  const std::wstring source = program.wstring();
  ACTCTXW description{};
  description.cbSize = sizeof(description);
  description.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
  description.lpSource = source.c_str();
  description.lpResourceName = MAKEINTRESOURCEW(1);
  HANDLE created = CreateActCtxW(&description);
  if (created == INVALID_HANDLE_VALUE) return std::nullopt;
  std::unique_ptr<void, ReleaseActivationContext> context(created);

  ULONG_PTR cookie = 0;
  if (!ActivateActCtx(context.get(), &cookie)) return std::nullopt;
  ACTCTX_SECTION_KEYED_DATA redirection{};
  redirection.cbSize = sizeof(redirection);
  const BOOL found = FindActCtxSectionStringW(
      0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION, L"comctl32.dll", &redirection);
  DeactivateActCtx(0, cookie);
  if (!found) return std::nullopt;

  DWORD index = redirection.ulAssemblyRosterIndex;
  SIZE_T size = 0;
  QueryActCtxW(0, context.get(), &index, AssemblyDetailedInformationInActivationContext, nullptr, 0,
               &size);
  std::vector<std::byte> buffer(size);
  if (size < sizeof(ACTIVATION_CONTEXT_ASSEMBLY_DETAILED_INFORMATION) ||
      !QueryActCtxW(0, context.get(), &index, AssemblyDetailedInformationInActivationContext,
                    buffer.data(), buffer.size(), &size)) {
    return std::nullopt;
  }
  const auto* assembly =
      reinterpret_cast<const ACTIVATION_CONTEXT_ASSEMBLY_DETAILED_INFORMATION*>(buffer.data());
  if (assembly->lpAssemblyEncodedAssemblyIdentity == nullptr) return std::nullopt;
  return std::wstring(assembly->lpAssemblyEncodedAssemblyIdentity);
}

BOOL CALLBACK find_link_control(HWND child, LPARAM data) {
  wchar_t name[64] = {};
  GetClassNameW(child, name, 64);
  if (lower(name) != L"syslink") return TRUE;
  *reinterpret_cast<HWND*>(data) = child;
  return FALSE;
}

// The SysLink control in which a task dialog shows content with links; a message box has
// none.
HWND link_control(HWND dialog) {
  HWND found = nullptr;
  EnumChildWindows(dialog, &find_link_control, reinterpret_cast<LPARAM>(&found));
  return found;
}

struct LinkSpot {
  POINT point;       // client coordinates of the control
  std::wstring url;  // what the link opens
};

// Finds a point on a link of another process's SysLink control: LM_HITTEST asks the control
// itself, with its question and answer in memory of that process.
std::optional<LinkSpot> find_link(DWORD process_id, HWND control) {
  util::UniqueHandle process(
      OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, process_id));
  if (!process) return std::nullopt;
  auto release = [&process](void* memory) { VirtualFreeEx(process.get(), memory, 0, MEM_RELEASE); };
  std::unique_ptr<void, decltype(release)> remote(
      VirtualAllocEx(process.get(), nullptr, sizeof(LHITTESTINFO), MEM_COMMIT | MEM_RESERVE,
                     PAGE_READWRITE),
      release);
  if (!remote) return std::nullopt;
  RECT client{};
  GetClientRect(control, &client);
  for (LONG y = 1; y < client.bottom; y += 2) {
    for (LONG x = 1; x < client.right; x += 2) {
      LHITTESTINFO question{};
      question.pt = POINT{x, y};
      question.item.mask = LIF_URL;
      if (!WriteProcessMemory(process.get(), remote.get(), &question, sizeof(question), nullptr)) {
        return std::nullopt;
      }
      DWORD_PTR on_link = FALSE;
      if (SendMessageTimeoutW(control, LM_HITTEST, 0, reinterpret_cast<LPARAM>(remote.get()),
                              SMTO_ABORTIFHUNG, 5000, &on_link) == 0 ||
          on_link == FALSE) {
        continue;
      }
      LHITTESTINFO answer{};
      if (!ReadProcessMemory(process.get(), remote.get(), &answer, sizeof(answer), nullptr)) {
        return std::nullopt;
      }
      return LinkSpot{POINT{x, y}, answer.item.szUrl};
    }
  }
  return std::nullopt;
}

class MissingRuntime : public ShellTest {
 protected:
  void TearDown() override {
    shell_.reset();  // the shell ends before its handlers are unregistered
    handlers_.reset();
  }

  // The dialog appears, the main window never does, and closing the dialog ends the
  // program with a non-zero status.
  void expect_dialog_then_failure() {
    HWND dialog = wait_for_window(shell_->id(), L"Error", STARTUP_TIMEOUT);
    ASSERT_NE(dialog, nullptr) << "no dialog titled Error";
    EXPECT_TRUE(eventually([&] { return IsWindowVisible(dialog) != FALSE; }, STARTUP_TIMEOUT));
    const std::wstring text = dialog_text(dialog);
    EXPECT_NE(text.find(L"Could not find the WebView2 Runtime."), std::wstring::npos);
    EXPECT_NE(text.find(L"https://developer.microsoft.com/microsoft-edge/webview2/"),
              std::wstring::npos);
    EXPECT_NE(text.find(L"You may have it installed on another user account, but it is not "
                        L"available for this one."),
              std::wstring::npos);
    EXPECT_EQ(wait_for_window(shell_->id(), L"Tavelmir", 0ms), nullptr);
    PostMessageW(dialog, WM_CLOSE, 0, 0);
    const auto status = shell_->wait_for_exit(STARTUP_TIMEOUT);
    ASSERT_TRUE(status.has_value()) << "still running after the dialog closed";
    EXPECT_NE(*status, 0u);
    EXPECT_EQ(wait_for_window(shell_->id(), L"Tavelmir", 0ms), nullptr);
  }

  std::optional<RecordingHandlers> handlers_;
};

TEST_F(MissingRuntime, NoLoaderBesideTheProgramShowsTheDialog) {
  start(/*with_loader=*/false);
  expect_dialog_then_failure();
}

TEST_F(MissingRuntime, ALoaderThatFindsNoRuntimeShowsTheDialog) {
  // HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), the loader's answer when no runtime is there.
  start(true, {{webview2_double::ENVIRONMENT_RESULT_VARIABLE, L"0x80070002"}});
  expect_dialog_then_failure();
  EXPECT_FALSE(has_line(log_, "CreateCoreWebView2Controller"));
}

TEST_F(MissingRuntime, TheManifestGivesTheProgramVersion6OfTheCommonControls) {
  // What Windows makes of the program's manifest when it starts it: comctl32.dll comes from
  // the common controls 6 assembly. Without the manifest Windows would load version 5,
  // which has no task dialog.
  const std::optional<std::wstring> assembly = common_controls_assembly(TAVELMIR_DESKTOP_EXE);
  ASSERT_TRUE(assembly.has_value()) << "the program's manifest does not redirect comctl32.dll";
  // Its encoded identity: the name, then the attributes.
  EXPECT_EQ(lower(*assembly).rfind(L"microsoft.windows.common-controls,", 0), 0u)
      << std::filesystem::path(*assembly).string();
  EXPECT_NE(assembly->find(L"version=\"6.0."), std::wstring::npos)
      << std::filesystem::path(*assembly).string();

  // The running program has that version, and no other, loaded when it shows the dialog.
  // (Under Wine this part would hold even without the manifest: Wine's own system DLLs
  // bring in version 6.)
  start(/*with_loader=*/false);
  HWND dialog = wait_for_window(shell_->id(), L"Error", STARTUP_TIMEOUT);
  ASSERT_NE(dialog, nullptr);
  const std::vector<std::wstring> paths = loaded_common_controls(shell_->id());
  ASSERT_FALSE(paths.empty()) << "the dialog's process has no comctl32.dll";
  for (const std::wstring& path : paths) {
    const std::wstring folder = lower(std::filesystem::path(path).parent_path().filename());
    EXPECT_NE(folder.find(L"microsoft.windows.common-controls_6595b64144ccf1df_6.0."),
              std::wstring::npos)
        << std::filesystem::path(path).string() << " is not the side-by-side version 6";
  }
  PostMessageW(dialog, WM_CLOSE, 0, 0);
  EXPECT_TRUE(shell_->wait_for_exit(STARTUP_TIMEOUT).has_value());
}

TEST_F(MissingRuntime, TheDialogsLinkOpensTheDownloadPageInTheDefaultHandler) {
  handlers_.emplace(folder_.path(), std::vector<std::wstring>{L"https"});
  start(/*with_loader=*/false);
  HWND dialog = wait_for_window(shell_->id(), L"Error", STARTUP_TIMEOUT);
  ASSERT_NE(dialog, nullptr);
  // The window comes first, its controls and their layout just after.
  ASSERT_TRUE(eventually([&] { return IsWindowVisible(dialog) != FALSE; }, STARTUP_TIMEOUT));
  HWND control = nullptr;
  ASSERT_TRUE(eventually([&] { return (control = link_control(dialog)) != nullptr; }, 10s))
      << "no link in the dialog: a message box instead of a task dialog?";
  const std::optional<LinkSpot> link = find_link(shell_->id(), control);
  ASSERT_TRUE(link.has_value()) << "no point of the dialog's text is on a link";
  EXPECT_EQ(link->url, std::wstring(DOWNLOAD_PAGE, DOWNLOAD_PAGE + std::strlen(DOWNLOAD_PAGE)));

  // A click as the mouse makes it: down and up on the same link.
  const LPARAM at = MAKELPARAM(link->point.x, link->point.y);
  PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(control, WM_LBUTTONUP, 0, at);
  ASSERT_TRUE(eventually([&] { return !handlers_->opened().empty(); }, STARTUP_TIMEOUT))
      << "the default https handler was not started";
  EXPECT_EQ(handlers_->opened(), std::vector<std::string>{DOWNLOAD_PAGE});
  // The dialog stays until the user closes it; then the program ends with a failure.
  EXPECT_TRUE(IsWindow(dialog));
  PostMessageW(dialog, WM_CLOSE, 0, 0);
  const auto status = shell_->wait_for_exit(STARTUP_TIMEOUT);
  ASSERT_TRUE(status.has_value());
  EXPECT_NE(*status, 0u);
}

TEST_F(MissingRuntime, OtherEnvironmentFailuresEndTheProgramWithoutTheDialog) {
  start(true, {{webview2_double::ENVIRONMENT_RESULT_VARIABLE, L"0x80004005"}});
  const auto status = shell_->wait_for_exit(STARTUP_TIMEOUT);
  ASSERT_TRUE(status.has_value());
  EXPECT_NE(*status, 0u);
}

}  // namespace
}  // namespace tavelmir::test
