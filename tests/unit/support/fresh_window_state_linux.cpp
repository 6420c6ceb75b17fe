// Gives the test process configuration and data folders of its own, so the shell's
// window-state file and permission answers are never the user's, and removes the window-state
// file before every test, so each starts without one.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <system_error>

#include "support/temporary_folder.h"

namespace {

class PrivateConfigHome : public ::testing::Environment {
 public:
  void SetUp() override {
    folder_.emplace();
    ::setenv("XDG_CONFIG_HOME", folder_->path().c_str(), 1);
    ::setenv("XDG_DATA_HOME", (folder_->path() / "data").c_str(), 1);
  }
  void TearDown() override { folder_.reset(); }

 private:
  std::optional<tavelmir::testing::TemporaryFolder> folder_;
};

class ForgetWindowState : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    const char* home = ::getenv("XDG_CONFIG_HOME");
    if (home == nullptr) return;
    std::error_code ignored;
    std::filesystem::remove(
        std::filesystem::path(home) / "app.tavelmir.desktop" / ".window-state.json", ignored);
  }
};

// GoogleTest owns both once they are added.
const bool registered = [] {
  ::testing::AddGlobalTestEnvironment(new PrivateConfigHome);
  ::testing::UnitTest::GetInstance()->listeners().Append(new ForgetWindowState);
  return true;
}();

}  // namespace
