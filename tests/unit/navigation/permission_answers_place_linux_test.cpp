// Where the main window keeps the user's permission answers: beside the window state in the
// shell's settings folder, readable by the user alone, never in the web view's profile; and
// answers an older shell kept in the profile folder are moved there once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "config/build_app_context.h"
#include "navigation/main_window.h"
#include "support/headless_app.h"
#include "support/scoped_variable_linux.h"
#include "support/temporary_folder.h"
#include "tavelmir/build_settings.h"

namespace tavelmir::testing {
namespace {

using platform::PermissionKind;
using platform::QuestionAnswer;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::string SERVICE(build::SERVICE_ORIGIN);

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::filesystem::path& path, std::string_view text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string answers_file(std::string_view kind, std::string_view answer) {
  return R"({"version": 1, "origin": ")" + SERVICE + R"(", "answers": {")" + std::string(kind) +
         R"(": ")" + std::string(answer) + R"("}})";
}

// The shipped context on the headless back end, with settings and data folders of its own;
// each start() is a new run of the shell.
struct PermissionAnswersPlace : ::testing::Test {
  TemporaryFolder config;
  TemporaryFolder data;
  ScopedVariable config_home{"XDG_CONFIG_HOME", config.path().c_str()};
  ScopedVariable data_home{"XDG_DATA_HOME", data.path().c_str()};
  std::filesystem::path settings_file = config.path() / "app.tavelmir.desktop" / "permissions.json";
  std::filesystem::path profile_file = data.path() / "app.tavelmir.desktop" / "permissions.json";
  std::shared_ptr<platform::headless::HeadlessWorld> world;
  std::optional<platform::App> app;

  void start() {
    app.reset();
    HeadlessSetup setup;
    world = setup.world;
    platform::AppBuilder builder(std::move(setup.backend));
    auto built = app_of(std::move(builder).build(config::build_app_context().value()));
    ASSERT_TRUE(built);
    app = *built;
    auto shown = navigation::setup_main_window(*app);
    ASSERT_TRUE(shown) << shown.error().message;
    world->run_posted();
  }

  std::shared_ptr<std::optional<bool>> request(PermissionKind kind) {
    auto reply = std::make_shared<std::optional<bool>>();
    EXPECT_TRUE(world->page_requests_permission("main",
                                                platform::PermissionRequest{SERVICE, {kind}},
                                                [reply](bool granted) { *reply = granted; }));
    world->run_posted();
    return reply;
  }

  std::size_t open_questions() const { return world->open_questions("main").size(); }
};

TEST_F(PermissionAnswersPlace, AnAnswerIsKeptInTheSettingsFolderForTheUserAlone) {
  ASSERT_NO_FATAL_FAILURE(start());
  request(PermissionKind::Notifications);
  ASSERT_TRUE(world->user_answers("main", QuestionAnswer::Yes));

  EXPECT_THAT(read_file(settings_file), ::testing::HasSubstr(R"("notifications": "allow")"));
  struct stat info {};
  ASSERT_EQ(::stat(settings_file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600U);
  EXPECT_FALSE(std::filesystem::exists(profile_file)) << "written into the web view's profile";
  // The dialog tells the user which file to delete to be asked again.
  ASSERT_NO_FATAL_FAILURE(start());
  request(PermissionKind::Camera);
  const auto open = world->open_questions("main");
  ASSERT_EQ(open.size(), 1U);
  EXPECT_THAT(open[0].detail, ::testing::HasSubstr(settings_file.string()));
}

TEST_F(PermissionAnswersPlace, AnswersKeptInTheProfileFolderAreMovedOnceAndStillDecide) {
  write_file(profile_file, answers_file("camera", "allow"));
  ASSERT_NO_FATAL_FAILURE(start());

  EXPECT_EQ(*request(PermissionKind::Camera), true);
  EXPECT_EQ(open_questions(), 0U);
  EXPECT_FALSE(std::filesystem::exists(profile_file));
  EXPECT_EQ(read_file(settings_file), answers_file("camera", "allow"));
  struct stat info {};
  ASSERT_EQ(::stat(settings_file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600U);

  // The next start finds them in their new place only.
  ASSERT_NO_FATAL_FAILURE(start());
  EXPECT_EQ(*request(PermissionKind::Camera), true);
  EXPECT_EQ(open_questions(), 0U);
}

TEST_F(PermissionAnswersPlace, WhenBothPlacesHoldAnswersTheSettingsFolderWins) {
  write_file(profile_file, answers_file("camera", "allow"));
  write_file(settings_file, answers_file("camera", "deny"));
  ASSERT_NO_FATAL_FAILURE(start());

  EXPECT_EQ(*request(PermissionKind::Camera), false);
  EXPECT_EQ(open_questions(), 0U);
  EXPECT_FALSE(std::filesystem::exists(profile_file));
  EXPECT_EQ(read_file(settings_file), answers_file("camera", "deny"));
}

TEST_F(PermissionAnswersPlace, AnswersThatCannotBeMovedStayWhereTheyAre) {
  write_file(profile_file, answers_file("camera", "allow"));
  // A file where the application's settings folder should be.
  write_file(config.path() / "app.tavelmir.desktop", "not a folder");
  ASSERT_NO_FATAL_FAILURE(start());

  EXPECT_EQ(read_file(profile_file), answers_file("camera", "allow"));
}

}  // namespace
}  // namespace tavelmir::testing
