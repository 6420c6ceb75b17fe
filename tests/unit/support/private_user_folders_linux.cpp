// Gives the test process settings, data and state folders of its own: setting the main
// window up moves and writes the permission answers there, and a shell that starts writes
// its log, neither of which may ever reach the user's.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>

#include "support/temporary_folder.h"

namespace {

class PrivateUserFolders : public ::testing::Environment {
 public:
  void SetUp() override {
    folder_.emplace();
    ::setenv("XDG_CONFIG_HOME", (folder_->path() / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (folder_->path() / "data").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (folder_->path() / "state").c_str(), 1);
  }
  void TearDown() override { folder_.reset(); }

 private:
  std::optional<tavelmir::testing::TemporaryFolder> folder_;
};

// GoogleTest owns it once it is added.
const bool registered = [] {
  ::testing::AddGlobalTestEnvironment(new PrivateUserFolders);
  return true;
}();

}  // namespace
