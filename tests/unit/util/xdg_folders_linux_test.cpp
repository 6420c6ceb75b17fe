// The XDG base folders: the variable when it holds an absolute path, else the place under
// an absolute HOME; a relative value counts as unset.
#include "util/xdg_folders_linux.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "support/scoped_variable_linux.h"

namespace tavelmir::util {
namespace {

struct FolderCase {
  const char* name;
  XdgFolder folder;
  const char* variable;
  const char* home;
  std::optional<std::string> expected;
};

class XdgFolders : public ::testing::TestWithParam<FolderCase> {};

TEST_P(XdgFolders, FollowTheBaseDirectoryRules) {
  const FolderCase& c = GetParam();
  EXPECT_EQ(xdg_folder(c.folder, c.variable, c.home), c.expected);
}

using enum XdgFolder;
const std::optional<std::string> NONE;

INSTANTIATE_TEST_SUITE_P(
    Variables, XdgFolders,
    ::testing::Values(
        FolderCase{"ConfigVariable", Config, "/x/config", "/home/u", "/x/config"},
        FolderCase{"ConfigVariableWithoutHome", Config, "/x/config", nullptr, "/x/config"},
        FolderCase{"ConfigUnset", Config, nullptr, "/home/u", "/home/u/.config"},
        FolderCase{"ConfigEmpty", Config, "", "/home/u", "/home/u/.config"},
        FolderCase{"ConfigRelative", Config, "config", "/home/u", "/home/u/.config"},
        FolderCase{"ConfigDotRelative", Config, "./config", "/home/u", "/home/u/.config"},
        FolderCase{"ConfigNothing", Config, nullptr, nullptr, NONE},
        FolderCase{"ConfigRelativeHome", Config, "config", "home", NONE},
        FolderCase{"CacheVariable", Cache, "/x/cache", "/home/u", "/x/cache"},
        FolderCase{"CacheUnset", Cache, nullptr, "/home/u", "/home/u/.cache"},
        FolderCase{"CacheRelative", Cache, "cache", "/home/u", "/home/u/.cache"},
        FolderCase{"CacheRelativeHome", Cache, nullptr, "u", NONE},
        FolderCase{"DataVariable", Data, "/x/data", "/home/u", "/x/data"},
        FolderCase{"DataUnset", Data, nullptr, "/home/u", "/home/u/.local/share"},
        FolderCase{"DataRelative", Data, "data", "/home/u", "/home/u/.local/share"},
        FolderCase{"DataEmptyHome", Data, nullptr, "", NONE},
        // The runtime folder has no place under HOME.
        FolderCase{"RuntimeVariable", Runtime, "/run/user/1000", "/home/u", "/run/user/1000"},
        FolderCase{"RuntimeUnset", Runtime, nullptr, "/home/u", NONE},
        FolderCase{"RuntimeRelative", Runtime, "run", "/home/u", NONE}),
    [](const auto& info) { return std::string(info.param.name); });

using tavelmir::testing::ScopedVariable;

// Each folder reads its own variable, and reads it afresh on every call.
TEST(XdgFoldersFromTheEnvironment, ReadTheirOwnVariableEachTime) {
  ScopedVariable home("HOME", "/home/someone");
  ScopedVariable config("XDG_CONFIG_HOME", "/c");
  ScopedVariable cache("XDG_CACHE_HOME", "relative");
  ScopedVariable data("XDG_DATA_HOME", nullptr);
  ScopedVariable runtime("XDG_RUNTIME_DIR", "/r");
  EXPECT_EQ(xdg_folder(Config), "/c");
  EXPECT_EQ(xdg_folder(Cache), "/home/someone/.cache");
  EXPECT_EQ(xdg_folder(Data), "/home/someone/.local/share");
  EXPECT_EQ(xdg_folder(Runtime), "/r");
  ScopedVariable other_data("XDG_DATA_HOME", "/d");
  EXPECT_EQ(xdg_folder(Data), "/d");
}

}  // namespace
}  // namespace tavelmir::util
