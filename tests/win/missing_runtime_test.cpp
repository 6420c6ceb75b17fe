// No usable WebView2 runtime: the shell says so in its error dialog and ends without a
// window.
#include "shell_fixture.h"

namespace tavelmir::test {
namespace {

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

class MissingRuntime : public ShellTest {
 protected:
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

TEST_F(MissingRuntime, OtherEnvironmentFailuresEndTheProgramWithoutTheDialog) {
  start(true, {{webview2_double::ENVIRONMENT_RESULT_VARIABLE, L"0x80004005"}});
  const auto status = shell_->wait_for_exit(STARTUP_TIMEOUT);
  ASSERT_TRUE(status.has_value());
  EXPECT_NE(*status, 0u);
}

}  // namespace
}  // namespace tavelmir::test
