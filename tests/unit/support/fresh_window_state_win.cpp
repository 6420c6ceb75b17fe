// Removes the shell's window-state file from the roaming application-data folder before every
// test and after the last, so each test starts without one and none is left behind.
#include <windows.h>
// The shell headers after windows.h.
#include <gtest/gtest.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <filesystem>
#include <system_error>

namespace {

void forget_window_state() {
  PWSTR roaming = nullptr;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &roaming))) {
    std::error_code ignored;
    std::filesystem::remove(
        std::filesystem::path(roaming) / "app.tavelmir.desktop" / ".window-state.json", ignored);
  }
  CoTaskMemFree(roaming);
}

class ForgetWindowState : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override { forget_window_state(); }
  void OnTestProgramEnd(const ::testing::UnitTest&) override { forget_window_state(); }
};

// GoogleTest owns the listener once it is added.
const bool registered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new ForgetWindowState);
  return true;
}();

}  // namespace
