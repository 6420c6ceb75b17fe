// The state file's folder on Linux and its replacement in one step, also when the writing
// process is killed at any moment.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "services/window_state_file.h"
#include "services/window_state_reader.h"
#include "services/window_state_saver_states.h"
#include "services/window_state_writer.h"
#include "support/scoped_variable_linux.h"
#include "support/temporary_folder.h"

extern char** environ;

namespace tavelmir::testing {
namespace {

using services::replace_file;

std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// --- The folder ---------------------------------------------------------------------------

using tavelmir::testing::ScopedVariable;

TEST(RoamingAppFolder, IsTheIdentifiersFolderInTheConfigurationHome) {
  ScopedVariable config("XDG_CONFIG_HOME", "/somewhere/config");
  EXPECT_EQ(services::roaming_app_folder("app.tavelmir.desktop"),
            std::filesystem::path("/somewhere/config/app.tavelmir.desktop"));
  ScopedVariable unset_config("XDG_CONFIG_HOME", nullptr);
  ScopedVariable home("HOME", "/home/someone");
  EXPECT_EQ(services::roaming_app_folder("app.tavelmir.desktop"),
            std::filesystem::path("/home/someone/.config/app.tavelmir.desktop"));
  ScopedVariable no_home("HOME", nullptr);
  EXPECT_FALSE(services::roaming_app_folder("app.tavelmir.desktop"));
}

// --- Replacing the file -------------------------------------------------------------------

class ReplaceFile : public ::testing::Test {
 protected:
  TemporaryFolder temporary_;
  std::filesystem::path folder_ = temporary_.path() / "config" / "app.tavelmir.desktop";
};

TEST_F(ReplaceFile, CreatesTheMissingFoldersPrivateToTheUser) {
  ASSERT_TRUE(replace_file(folder_, ".window-state.json", "{}"));
  EXPECT_EQ(read_file(folder_ / ".window-state.json"), "{}");
  for (const auto& made : {folder_, folder_.parent_path()}) {
    struct stat info {};
    ASSERT_EQ(::stat(made.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u) << made;
  }
}

TEST_F(ReplaceFile, TheFileGetsTheUsualModeOfANewFile) {
  const mode_t mask = ::umask(022);
  const auto written = replace_file(folder_, ".window-state.json", "{}");
  ::umask(mask);
  ASSERT_TRUE(written);
  struct stat info {};
  ASSERT_EQ(::stat((folder_ / ".window-state.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

// A file for the user alone is 0600 whatever the umask, also when it replaces a readable
// file or reuses a readable temporary file a crashed save left behind.
TEST_F(ReplaceFile, AFileForTheOwnerOnlyIsReadableByTheUserAlone) {
  std::filesystem::create_directories(folder_);
  const std::string leftover = "permissions.json." + std::to_string(::getpid()) + ".tmp";
  { std::ofstream(folder_ / leftover) << "old"; }
  { std::ofstream(folder_ / "permissions.json") << "old"; }
  ASSERT_EQ(::chmod((folder_ / leftover).c_str(), 0644), 0);
  ASSERT_EQ(::chmod((folder_ / "permissions.json").c_str(), 0644), 0);
  const mode_t mask = ::umask(0);
  const auto written =
      replace_file(folder_, "permissions.json", "{}", services::FileAccess::OwnerOnly);
  ::umask(mask);
  ASSERT_TRUE(written) << written.error().message;
  EXPECT_EQ(read_file(folder_ / "permissions.json"), "{}");
  struct stat info {};
  ASSERT_EQ(::stat((folder_ / "permissions.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_THAT(names_in(folder_), ::testing::ElementsAre("permissions.json"));
}

TEST_F(ReplaceFile, ReplacesTheWholeOldContentAndLeavesNoOtherFile) {
  ASSERT_TRUE(replace_file(folder_, ".window-state.json", std::string(5000, 'x')));
  ASSERT_TRUE(replace_file(folder_, ".window-state.json", "{}"));
  EXPECT_EQ(read_file(folder_ / ".window-state.json"), "{}");
  EXPECT_THAT(names_in(folder_), ::testing::ElementsAre(".window-state.json"));
}

TEST_F(ReplaceFile, OverwritesATemporaryFileLeftByAnEarlierRun) {
  std::filesystem::create_directories(folder_);
  const std::string leftover = ".window-state.json." + std::to_string(::getpid()) + ".tmp";
  { std::ofstream(folder_ / leftover) << std::string(10000, 'y'); }
  ASSERT_TRUE(replace_file(folder_, ".window-state.json", "{}"));
  EXPECT_EQ(read_file(folder_ / ".window-state.json"), "{}");
  EXPECT_THAT(names_in(folder_), ::testing::ElementsAre(".window-state.json"));
}

TEST_F(ReplaceFile, AFileInThePlaceOfAFolderFailsAndWritesNothing) {
  std::filesystem::create_directories(folder_.parent_path());
  { std::ofstream(folder_) << "not a folder"; }
  EXPECT_FALSE(replace_file(folder_, ".window-state.json", "{}"));
  EXPECT_EQ(read_file(folder_), "not a folder");
}

TEST_F(ReplaceFile, AFolderInThePlaceOfTheFileFailsAndLeavesNoTemporaryFile) {
  std::filesystem::create_directories(folder_ / ".window-state.json" / "inside");
  EXPECT_FALSE(replace_file(folder_, ".window-state.json", "{}"));
  EXPECT_THAT(names_in(folder_), ::testing::ElementsAre(".window-state.json"));
  EXPECT_TRUE(std::filesystem::is_directory(folder_ / ".window-state.json" / "inside"));
}

// --- Killed while saving ------------------------------------------------------------------

// A saver running from `first_state` on, with the read end of its standard output.
struct Saver {
  Saver() = default;
  Saver(Saver&& other) noexcept : pid(other.pid), output(std::exchange(other.output, -1)) {}
  Saver& operator=(Saver&&) = delete;
  ~Saver() {
    if (output >= 0) ::close(output);
  }
  pid_t pid = -1;
  int output = -1;
};

// Starts the saver on the folder and waits until it says it begins saving.
std::optional<Saver> start_saver(const std::filesystem::path& folder, long first_state) {
  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return std::nullopt;
  Saver saver;
  saver.output = pipe_ends[0];
  const int write_end = pipe_ends[1];

  const std::string program = WINDOW_STATE_SAVER;
  const std::string folder_text = folder.string();
  const std::string state_text = std::to_string(first_state);
  std::string announce = "--announce";
  std::vector<char*> argv = {const_cast<char*>(program.c_str()),
                             const_cast<char*>(folder_text.c_str()),
                             const_cast<char*>(state_text.c_str()), announce.data(), nullptr};
  posix_spawn_file_actions_t actions;
  bool spawned = false;
  if (::posix_spawn_file_actions_init(&actions) == 0) {
    spawned =
        ::posix_spawn_file_actions_adddup2(&actions, write_end, STDOUT_FILENO) == 0 &&
        ::posix_spawn(&saver.pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
    ::posix_spawn_file_actions_destroy(&actions);
  }
  ::close(write_end);  // the saver's copy is the only writer left, so its end is seen
  if (!spawned) return std::nullopt;

  // "ready\n" in one write; anything else (an end, a timeout) is a saver that did not start.
  pollfd readable{.fd = saver.output, .events = POLLIN, .revents = 0};
  char line[6] = {};
  if (::poll(&readable, 1, 60'000) != 1 ||
      ::read(saver.output, line, sizeof line) != static_cast<ssize_t>(sizeof line)) {
    ::kill(saver.pid, SIGKILL);
    ::waitpid(saver.pid, nullptr, 0);
    return std::nullopt;
  }
  return saver;
}

// The state the file holds in full, or none when it is not exactly one of the saver's states.
std::optional<long> complete_state(const std::string& text) {
  auto records = services::parse_window_states(text);
  if (!records || records->empty()) return std::nullopt;
  const long state = records->begin()->second.x;
  if (text != services::serialize_window_states(saver_state(state))) return std::nullopt;
  return state;
}

TEST(ReplaceFileKilled, TheFileIsAlwaysTheOldOrTheNewStateInFull) {
  TemporaryFolder temporary;
  const auto folder = temporary.path() / "app.tavelmir.desktop";
  const auto file = folder / services::WINDOW_STATE_FILE_NAME;
  ASSERT_TRUE(replace_file(folder, services::WINDOW_STATE_FILE_NAME,
                           services::serialize_window_states(saver_state(0))));

  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> delay_us(0, 40000);
  long last_state = 0;
  int advanced = 0;
  constexpr int KILLS = 300;
  for (int kill = 0; kill < KILLS; ++kill) {
    const auto started = start_saver(folder, last_state + 1);
    ASSERT_TRUE(started) << "the saver did not start";
    const pid_t saver = started->pid;
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    ASSERT_EQ(::kill(saver, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(saver, &status, 0), saver);
    // Ended by the kill, not by a failing save of its own.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saver ended by itself with " << status;

    const auto text = read_file(file);
    ASSERT_TRUE(text) << "no file after kill " << kill;
    const auto state = complete_state(*text);
    ASSERT_TRUE(state) << "a partial or mixed file after kill " << kill << " (" << text->size()
                       << " bytes)";
    // Old (the last state seen) or newer: never back to an earlier one.
    ASSERT_GE(*state, last_state) << "kill " << kill;
    if (*state > last_state) ++advanced;
    last_state = *state;

    // Beside the file, at most the killed saver's own temporary file, which goes now.
    const std::string leftover =
        std::string(services::WINDOW_STATE_FILE_NAME) + "." + std::to_string(saver) + ".tmp";
    for (const auto& name : names_in(folder)) {
      if (name == services::WINDOW_STATE_FILE_NAME) continue;
      ASSERT_EQ(name, leftover);
      std::filesystem::remove(folder / name);
    }
  }
  // Some of the saver's runs got at least one save done before they were killed.
  EXPECT_GT(advanced, 0);
  std::cout << advanced << " of " << KILLS << " killed savers replaced the file at least once; "
            << "the last state was " << last_state << "\n";
}

}  // namespace
}  // namespace tavelmir::testing
