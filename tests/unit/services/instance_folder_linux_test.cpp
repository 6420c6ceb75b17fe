// Where the Linux single-instance lock and socket live: the runtime folder when it is
// private, else a private folder of the user's cache that nobody else can have made.
#include "services/instance_folder_linux.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "support/temporary_folder.h"

namespace tavelmir::services {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryFolder;

// Names the folder that is made inside the cache; a runtime folder is returned as it is, without
// this name added.
constexpr const char* IDENTIFIER = "app.tavelmir.desktop";

// Reads the entry itself and does not follow a symbolic link. The mask drops the file type but
// keeps the set-id and sticky bits, so a comparison with owner_all also fails when one of those is
// set.
fs::perms permissions(const fs::path& path) {
  return fs::symlink_status(path).permissions() & fs::perms::mask;
}

// Makes missing parents too, but sets the mode on the last folder alone. The mode is set in a
// second step because the one given at creation depends on the process's umask.
std::string folder_with_mode(const fs::path& path, fs::perms mode) {
  fs::create_directories(path);
  fs::permissions(path, mode);
  return path.string();
}

TEST(InstanceFolder, IsThePrivateRuntimeFolder) {
  TemporaryFolder temporary;
  const auto runtime = folder_with_mode(temporary.path() / "runtime", fs::perms::owner_all);
  const auto cache = (temporary.path() / "cache").string();
  // The home is null here and the cache folder does not exist yet, so the check after this one can
  // tell whether the cache was touched.
  EXPECT_EQ(instance_folder(IDENTIFIER, runtime.c_str(), cache.c_str(), nullptr), runtime);
  EXPECT_FALSE(fs::exists(cache)) << "nothing is made in the cache folder";
}

TEST(InstanceFolder, WithoutAUsableRuntimeFolderIsAPrivateFolderMadeInTheCache) {
  // Each function prepares its entry below the root it is given and returns the path to pass as
  // the runtime folder. An empty string stands for an unset variable.
  const struct {
    std::string name;
    std::function<std::string(const fs::path& root)> runtime;
  } cases[] = {
      {"unset", [](const fs::path&) { return std::string(); }},
      {"relative", [](const fs::path&) { return std::string("runtime"); }},
      {"missing", [](const fs::path& root) { return (root / "missing").string(); }},
      {"open to others",
       [](const fs::path& root) {
         // Mode 0755: others can read and enter but not write, and that is already enough for the
         // folder not to count as private.
         return folder_with_mode(root / "runtime", fs::perms::owner_all | fs::perms::group_read |
                                                       fs::perms::group_exec |
                                                       fs::perms::others_read |
                                                       fs::perms::others_exec);
       }},
      {"a file",
       [](const fs::path& root) {
         std::ofstream(root / "file") << "x";
         return (root / "file").string();
       }},
      {"a link to a private folder",
       [](const fs::path& root) {
         // The target has mode 0700 and would be accepted if named directly, so this case fails on
         // the link alone.
         const auto target = folder_with_mode(root / "target", fs::perms::owner_all);
         fs::create_directory_symlink(target, root / "link");
         return (root / "link").string();
       }},
  };
  for (const auto& c : cases) {
    TemporaryFolder temporary;
    const std::string runtime = c.runtime(temporary.path());
    const auto cache = temporary.path() / "cache";
    // The empty string turns into a null pointer here. The home does not exist, so a result built
    // from it instead of the cache could not match the expected path.
    const auto folder = instance_folder(IDENTIFIER, runtime.empty() ? nullptr : runtime.c_str(),
                                        cache.c_str(), "/nonexistent-home");
    // Neither the cache nor the folder in it exists before the call, so both levels are made by
    // it, and the inner one must end up with mode 0700.
    EXPECT_EQ(folder, (cache / IDENTIFIER).string()) << c.name;
    EXPECT_TRUE(fs::is_directory(cache / IDENTIFIER)) << c.name;
    EXPECT_EQ(permissions(cache / IDENTIFIER), fs::perms::owner_all) << c.name;
  }
}

TEST(InstanceFolder, TheCacheFolderIsInTheHomeWhenXdgCacheHomeIsNotAbsolute) {
  // The cast gives both list elements the type const char*; with a bare nullptr the loop could not
  // deduce one element type.
  for (const char* cache : {static_cast<const char*>(nullptr), "relative/cache"}) {
    TemporaryFolder home;
    const auto folder = instance_folder(IDENTIFIER, nullptr, cache, home.path().c_str());
    // Neither ".cache" nor the folder below it exists in the fresh home, so the call has to make
    // both.
    const auto expected = home.path() / ".cache" / IDENTIFIER;
    EXPECT_EQ(folder, expected.string());
    EXPECT_EQ(permissions(expected), fs::perms::owner_all);
  }
}

TEST(InstanceFolder, AFallbackFolderThatIsNotOursAloneIsRefused) {
  // Each function puts something in the place where the fallback folder would be made. Unlike an
  // unusable runtime folder, which leads on to the cache, a bad entry here leaves nothing to fall
  // back to.
  const struct {
    std::string name;
    std::function<void(const fs::path& folder)> prepare;
  } cases[] = {
      {"open to the group",
       [](const fs::path& folder) {
         folder_with_mode(folder, fs::perms::owner_all | fs::perms::group_all);
       }},
      {"a link to a private folder",
       [](const fs::path& folder) {
         const auto target =
             folder_with_mode(folder.parent_path() / "elsewhere", fs::perms::owner_all);
         fs::create_directory_symlink(target, folder);
       }},
      {"a file", [](const fs::path& folder) { std::ofstream(folder) << "x"; }},
  };
  for (const auto& c : cases) {
    TemporaryFolder temporary;
    const auto cache = temporary.path() / "cache";
    // The parent has to exist first: neither creating a link nor opening a file for writing makes
    // missing folders.
    fs::create_directories(cache);
    c.prepare(cache / IDENTIFIER);
    // Runtime folder and home are null, so the prepared entry is the single candidate and the
    // answer must be no folder at all.
    EXPECT_EQ(instance_folder(IDENTIFIER, nullptr, cache.c_str(), nullptr), std::nullopt) << c.name;
  }
}

TEST(InstanceFolder, AFallbackFolderAnotherUserMadeFirstIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a folder for another user";
  TemporaryFolder temporary;
  const auto cache = temporary.path() / "cache";
  // The mode is the private 0700, which leaves the owner as the one thing wrong with the folder.
  const auto taken = folder_with_mode(cache / IDENTIFIER, fs::perms::owner_all);
  // Without the change of owner the folder would still belong to the user running the test and
  // would be a valid one, so a failure ends the test here.
  ASSERT_EQ(::chown(taken.c_str(), 65534, 65534), 0);
  EXPECT_EQ(instance_folder(IDENTIFIER, nullptr, cache.c_str(), nullptr), std::nullopt);
}

TEST(InstanceFolder, IsNoneWithoutAnyAbsolutePath) {
  EXPECT_EQ(instance_folder(IDENTIFIER, nullptr, nullptr, nullptr), std::nullopt);
  // A relative home is refused just like a relative cache; taking either would tie the folder to
  // the current working directory.
  EXPECT_EQ(instance_folder(IDENTIFIER, "run", "cache", "home"), std::nullopt);
}

}  // namespace
}  // namespace tavelmir::services
