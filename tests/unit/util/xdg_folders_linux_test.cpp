// The XDG base folders: the variable when it holds an absolute path, else the place under
// an absolute HOME; a relative value counts as unset.
#include "util/xdg_folders_linux.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/scoped_variable_linux.h"
#include "support/temporary_folder.h"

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

struct DownloadCase {
  const char* name;
  const char* variable;
  const char* user_dirs;
  const char* home;
  std::optional<std::string> expected;
};

class UserDownloadFolder : public ::testing::TestWithParam<DownloadCase> {};

TEST_P(UserDownloadFolder, FollowsTheUserDirsRules) {
  const DownloadCase& c = GetParam();
  EXPECT_EQ(user_download_folder(c.variable, c.user_dirs, c.home), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, UserDownloadFolder,
    ::testing::Values(
        DownloadCase{"Variable", "/x/dl", "XDG_DOWNLOAD_DIR=\"$HOME/D\"\n", "/h", "/x/dl"},
        DownloadCase{"RelativeVariable", "dl", "XDG_DOWNLOAD_DIR=\"$HOME/D\"\n", "/h", "/h/D"},
        DownloadCase{"HomeRelativeLine", nullptr, "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"", "/h",
                     "/h/Downloads"},
        DownloadCase{"AbsoluteLine", nullptr, "XDG_DOWNLOAD_DIR=\"/srv/dl\"\n", "/h", "/srv/dl"},
        DownloadCase{"AmongOthers", nullptr,
                     "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                     "  XDG_DOWNLOAD_DIR=\"$HOME/Ladda ner\"\nXDG_MUSIC_DIR=\"$HOME/M\"\n",
                     "/h", "/h/Ladda ner"},
        DownloadCase{"Escapes", nullptr, "XDG_DOWNLOAD_DIR=\"$HOME/a\\\"b\\\\c\"\n", "/h",
                     "/h/a\"b\\c"},
        DownloadCase{"LastLineCounts", nullptr,
                     "XDG_DOWNLOAD_DIR=\"/first\"\nXDG_DOWNLOAD_DIR=\"/second\"\n", "/h",
                     "/second"},
        DownloadCase{"CommentedOut", nullptr, "#XDG_DOWNLOAD_DIR=\"/x\"\n", "/h", NONE},
        DownloadCase{"RelativeLine", nullptr, "XDG_DOWNLOAD_DIR=\"Downloads\"\n", "/h", NONE},
        DownloadCase{"UnclosedQuote", nullptr, "XDG_DOWNLOAD_DIR=\"/x\n", "/h", NONE},
        DownloadCase{"HomePrefixOfAnotherWord", nullptr, "XDG_DOWNLOAD_DIR=\"$HOMEX/d\"", "/h",
                     NONE},
        DownloadCase{"HomeLineWithoutHome", nullptr, "XDG_DOWNLOAD_DIR=\"$HOME/D\"", nullptr, NONE},
        DownloadCase{"Nothing", nullptr, "", "/h", NONE}),
    [](const auto& info) { return std::string(info.param.name); });

// The Downloads folder when it exists, else the home folder.
TEST(DownloadFolder, IsTheDownloadsFolderWhenItExistsElseHome) {
  const tavelmir::testing::TemporaryFolder root;
  const std::string home = (root.path() / "home").string();
  const std::string config = (root.path() / "config").string();
  std::filesystem::create_directories(home);
  std::filesystem::create_directories(config);
  ScopedVariable home_variable("HOME", home.c_str());
  ScopedVariable config_variable("XDG_CONFIG_HOME", config.c_str());
  ScopedVariable download_variable("XDG_DOWNLOAD_DIR", nullptr);
  EXPECT_EQ(download_folder(), home);
  std::ofstream(config + "/user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n";
  EXPECT_EQ(download_folder(), home);  // named but missing
  std::filesystem::create_directories(home + "/Downloads");
  EXPECT_EQ(download_folder(), home + "/Downloads");
  const std::string own = (root.path() / "own").string();
  std::filesystem::create_directories(own);
  ScopedVariable own_variable("XDG_DOWNLOAD_DIR", own.c_str());
  EXPECT_EQ(download_folder(), own);
}

}  // namespace
}  // namespace tavelmir::util
