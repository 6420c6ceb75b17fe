// What the Linux opener gives GIO's default handler: only an absolute path is taken for a
// folder, so a folder in the working directory named like a link never stands in for it.
#include "services/opener_linux.h"

#include <gtest/gtest.h>
#include <unistd.h>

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

struct OpenerCase {
  std::string name;
  std::string text;
  std::string uri;  // what GIO is given
};

class DefaultHandlerUri : public ::testing::Test {
 protected:
  void SetUp() override {
    // Folders named like the links a page hands out, and ordinary ones.
    for (const char* name : {"mailto:x", "https:", "tel:+1", "plain", "with space"}) {
      fs::create_directory(root() / name);
    }
    fs::create_directory_symlink(root() / "plain", root() / "link-to-plain");
    std::ofstream(root() / "file.txt") << "x";
  }

  const fs::path& root() const { return folder_.path(); }
  std::string absolute(const std::string& name) const { return (root() / name).string(); }
  std::string folder_uri(const std::string& escaped_name) const {
    return "file://" + root().string() + "/" + escaped_name;
  }

  std::vector<OpenerCase> cases() const {
    return {
        // Relative texts are never folders, even where the working directory has one.
        {"RelativeFolderNamedLikeAMailLink", "mailto:x", "mailto:x"},
        {"RelativeFolderNamedLikeATelephoneLink", "tel:+1", "tel:+1"},
        {"RelativeFolderNamedLikeAScheme", "https:", "https:"},
        {"RelativeFolder", "plain", "plain"},
        {"DotFolder", ".", "."},
        // An absolute path of an existing directory opens that folder.
        {"AbsoluteFolder", absolute("plain"), folder_uri("plain")},
        {"AbsoluteFolderWithASpace", absolute("with space"), folder_uri("with%20space")},
        {"AbsoluteFolderNamedLikeALink", absolute("mailto:x"), folder_uri("mailto:x")},
        {"AbsoluteFolderWithDotDot", absolute("plain/../plain"), folder_uri("plain")},
        // Absolute paths that are no plain directory stay as they are.
        {"SymbolicLinkToAFolder", absolute("link-to-plain"), absolute("link-to-plain")},
        {"AbsoluteFile", absolute("file.txt"), absolute("file.txt")},
        {"MissingPath", absolute("missing"), absolute("missing")},
        // URL texts go to the handler of their scheme unchanged.
        {"Web", "https://example.org/a?b=c#d", "https://example.org/a?b=c#d"},
        {"Mail", "mailto:someone@example.org", "mailto:someone@example.org"},
        {"Telephone", "tel:+1-555-0100", "tel:+1-555-0100"},
        {"FileUrlOfAFolder", "file://" + absolute("plain"), "file://" + absolute("plain")},
    };
  }

 private:
  testing::TemporaryFolder folder_;
};

TEST_F(DefaultHandlerUri, TakesOnlyAbsolutePathsForFolders) {
  const WorkingDirectory inside(root());
  for (const OpenerCase& c : cases()) {
    const auto uri = default_handler_uri(c.text);
    ASSERT_TRUE(uri.has_value()) << c.name << ": " << uri.error().message;
    EXPECT_EQ(*uri, c.uri) << c.name;
  }
}

}  // namespace
}  // namespace tavelmir::services
