// How the Windows opener tells a folder from a link: only an absolute path of an existing
// directory opens in Explorer; relative paths and URL texts go to the handler of their
// scheme, whatever the working directory holds.
#include "services/opener_win.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temporary_folder.h"
#include "support/working_directory.h"

namespace tavelmir::services {
namespace {

namespace fs = std::filesystem;

using testing::WorkingDirectory;

struct FolderCase {
  std::string name;
  std::string text;
  bool folder;
};

TEST(NamesFolder, OnlyAbsolutePathsOfExistingDirectories) {
  testing::TemporaryFolder temporary;
  const fs::path root = fs::absolute(temporary.path());
  fs::create_directory(root / "plain");
  fs::create_directory(root / "https");
  std::ofstream(root / "file.txt") << "x";
  const WorkingDirectory inside(root);

  const std::string absolute = (root / "plain").string();
  std::string forward = absolute;
  for (char& c : forward) {
    if (c == '\\') c = '/';
  }
  const std::string drive = root.root_name().string();  // "C:"
  const std::vector<FolderCase> cases = {
      {"AbsoluteFolder", absolute, true},
      {"AbsoluteFolderWithForwardSlashes", forward, true},
      {"RelativeFolder", "plain", false},
      {"DotRelativeFolder", ".\\plain", false},
      {"FolderNamedLikeAScheme", "https", false},
      {"DriveRelativeFolder", drive + "plain", false},
      {"AbsoluteFile", (root / "file.txt").string(), false},
      {"MissingFolder", (root / "missing").string(), false},
      {"WebLink", "https://example.org/", false},
      {"WebLinkNamedLikeAFolder", "https:plain", false},
      {"MailLink", "mailto:someone@example.org", false},
      {"FileUrlOfAFolder", "file:///" + forward, false},
  };
  for (const FolderCase& c : cases) {
    EXPECT_EQ(names_folder(c.text), c.folder) << c.name << ": " << c.text;
  }
}

}  // namespace
}  // namespace tavelmir::services
