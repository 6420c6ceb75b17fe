// The shell's log: what a line may say of a URL, the time in UTC, one event per line, and
// the two files it keeps at most.
#include "services/shell_log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/temporary_folder.h"

namespace tavelmir::services {
namespace {

using namespace std::chrono;

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "the file ends with a whole line";
  return lines;
}

const system_clock::time_point AT = sys_days{2027y / 1 / 5} + 5h + 34min + 52s;

TEST(LogUrl, KeepsWhereThePageWasAndNothingThatMayBeSecret) {
  const struct {
    const char* url;
    const char* logged;
  } cases[] = {
      {"https://tavelmir.app/inbox/7?token=s3cret#message-2", "https://tavelmir.app/inbox/7"},
      {"https://user:password@tavelmir.app:8443/", "https://tavelmir.app:8443/"},
      {"HTTPS://Tavelmir.APP", "https://tavelmir.app/"},
      {"tavelmir://open/story?id=5", "tavelmir://open/story"},
      {"about:blank", "about:blank"},
      {"data:text/html,<p>the page's own words</p>", "data:"},
      {"javascript:alert(document.cookie)", "javascript:"},
      {"mailto:someone@example.com", "mailto:"},
      {"not a URL at all", "(not a URL)"},
      {"", "(not a URL)"},
  };
  for (const auto& c : cases) EXPECT_EQ(log_url(c.url), c.logged) << c.url;
}

TEST(LogTime, IsUtcToTheSecond) {
  EXPECT_EQ(log_time(AT), "2027-01-05T05:34:52Z");
  EXPECT_EQ(log_time(AT + 999ms), "2027-01-05T05:34:52Z");
  EXPECT_EQ(log_time(sys_days{2028y / 2 / 29} + 23h + 59min + 59s), "2028-02-29T23:59:59Z");
}

TEST(ShellLog, EachEventIsOneLineAfterTheTimeAndOpeningAgainAppends) {
  testing::TemporaryFolder folder;
  const auto place = folder.path() / "state" / "app.tavelmir.desktop";
  {
    auto log = ShellLog::open(place);
    ASSERT_TRUE(log) << log.error().message;
    log->write("start", AT);
    log->write("a page said \"hi\nAT start\r\" and more", AT + 1s);
  }
  auto again = ShellLog::open(place);
  ASSERT_TRUE(again);
  again->write("exit 0", AT + 2s);
  EXPECT_EQ(lines_of(read_file(place / LOG_FILE_NAME)),
            (std::vector<std::string>{
                "2027-01-05T05:34:52Z start",
                "2027-01-05T05:34:53Z a page said \"hi AT start \" and more",
                "2027-01-05T05:34:54Z exit 0",
            }));
#ifndef _WIN32
  EXPECT_EQ(std::filesystem::status(place).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all)
      << "the folder it made is the user's alone";
#endif
}

TEST(ShellLog, KeepsTwoFilesUnderTheBoundAndTheNewestLines) {
  testing::TemporaryFolder folder;
  constexpr std::uintmax_t LIMIT = 4096;
  {
    auto log = ShellLog::open(folder.path(), LIMIT);
    ASSERT_TRUE(log);
    for (int i = 0; i < 10'000; ++i) log->write("reload " + std::to_string(i), AT);
  }
  const auto current = folder.path() / LOG_FILE_NAME;
  auto older = current;
  older += ".1";
  EXPECT_LE(std::filesystem::file_size(current), LIMIT);
  EXPECT_LE(std::filesystem::file_size(older), LIMIT);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 2)
      << "no third file";
  const auto newest = lines_of(read_file(current));
  ASSERT_FALSE(newest.empty());
  EXPECT_EQ(newest.back(), "2027-01-05T05:34:52Z reload 9999");
  const auto before = lines_of(read_file(older));
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(before.back(),
            "2027-01-05T05:34:52Z reload " + std::to_string(9999 - static_cast<int>(newest.size())))
      << "the older file ends where the current one starts";

  // A log opened again counts what its file holds already.
  auto log = ShellLog::open(folder.path(), LIMIT);
  ASSERT_TRUE(log);
  for (int i = 0; i < 100; ++i) log->write("more", AT);
  EXPECT_LE(std::filesystem::file_size(current), LIMIT);
}

TEST(ShellLog, AFileThatCannotBeMovedAsideKeepsItsLinesAndStopsGrowing) {
  testing::TemporaryFolder folder;
  constexpr std::uintmax_t LIMIT = 256;
  // Something that is no file stands where the older file goes: no rename can replace it.
  std::filesystem::create_directories(folder.path() / "tavelmir.log.1" / "in-the-way");
  auto log = ShellLog::open(folder.path(), LIMIT);
  ASSERT_TRUE(log);
  for (int i = 0; i < 100; ++i) log->write("line " + std::to_string(i), AT);
  const auto lines = lines_of(read_file(folder.path() / LOG_FILE_NAME));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "2027-01-05T05:34:52Z line 0") << "the earlier lines are kept";
  EXPECT_LE(std::filesystem::file_size(folder.path() / LOG_FILE_NAME), LIMIT);
}

TEST(ShellLog, ALogThatCannotBeWrittenWritesNothing) {
  testing::TemporaryFolder folder;
  std::ofstream(folder.path() / "a-file") << "not a folder";
  const auto refused = ShellLog::open(folder.path() / "a-file" / "logs");
  EXPECT_FALSE(refused);
  ShellLog none;
  EXPECT_FALSE(none.writing());
  none.write("nothing", AT);  // and nothing breaks
}

}  // namespace
}  // namespace tavelmir::services
