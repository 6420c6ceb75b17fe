// The window-state file under Wine, when the program writing it is ended at any moment
// (TerminateProcess): whoever reads it finds the old or the new state in full.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>

#include "services/window_state_file.h"
#include "services/window_state_reader.h"
#include "services/window_state_saver_states.h"
#include "services/window_state_writer.h"
#include "support/test_files.h"
#include "util/handles_win.h"

namespace tavelmir::test {
namespace {

std::optional<std::string> read_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The state the file holds in full, or none when it is not exactly one of the saver's states.
std::optional<long> complete_state(const std::string& text) {
  auto records = services::parse_window_states(text);
  if (!records || records->empty()) return std::nullopt;
  const long state = records->begin()->second.x;
  if (text != services::serialize_window_states(testing::saver_state(state))) return std::nullopt;
  return state;
}

struct Saver {
  util::UniqueHandle process;
  DWORD id = 0;
};

std::optional<Saver> start_saver(const std::filesystem::path& folder, long first_state) {
  const std::filesystem::path program = WINDOW_STATE_SAVER;
  std::wstring command_line = L"\"" + program.wstring() + L"\" \"" + folder.wstring() + L"\" " +
                              std::to_wstring(first_state);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &info)) {
    return std::nullopt;
  }
  CloseHandle(info.hThread);
  return Saver{util::UniqueHandle(info.hProcess), info.dwProcessId};
}

TEST(ReplaceFileTerminated, TheFileIsAlwaysTheOldOrTheNewStateInFull) {
  TempFolder temporary;
  const auto folder = temporary.path() / "app.tavelmir.desktop";
  const auto file = folder / std::string(services::WINDOW_STATE_FILE_NAME);
  ASSERT_TRUE(services::replace_file(folder, services::WINDOW_STATE_FILE_NAME,
                                     services::serialize_window_states(testing::saver_state(0))));

  std::mt19937 random(std::random_device{}());
  // Starting a process under Wine takes a while; the span covers it and some saves.
  std::uniform_int_distribution<int> delay_ms(0, 400);
  long last_state = 0;
  int advanced = 0;
  constexpr int KILLS = 100;
  for (int kill = 0; kill < KILLS; ++kill) {
    auto saver = start_saver(folder, last_state + 1);
    ASSERT_TRUE(saver) << "cannot start " << WINDOW_STATE_SAVER;
    Sleep(static_cast<DWORD>(delay_ms(random)));
    ASSERT_TRUE(TerminateProcess(saver->process.get(), 99));
    ASSERT_EQ(WaitForSingleObject(saver->process.get(), 30000), WAIT_OBJECT_0);
    DWORD status = 0;
    GetExitCodeProcess(saver->process.get(), &status);
    ASSERT_EQ(status, 99u) << "the saver ended by itself";

    const auto text = read_text(file);
    ASSERT_TRUE(text) << "no file after kill " << kill;
    const auto state = complete_state(*text);
    ASSERT_TRUE(state) << "a partial or mixed file after kill " << kill << " (" << text->size()
                       << " bytes)";
    ASSERT_GE(*state, last_state) << "kill " << kill;
    if (*state > last_state) ++advanced;
    last_state = *state;

    // Beside the file, at most the ended saver's own temporary file, which goes now.
    const std::string leftover =
        std::string(services::WINDOW_STATE_FILE_NAME) + "." + std::to_string(saver->id) + ".tmp";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name == services::WINDOW_STATE_FILE_NAME) continue;
      ASSERT_EQ(name, leftover);
      std::filesystem::remove(entry.path());
    }
  }
  EXPECT_GT(advanced, 0);
  std::cout << advanced << " of " << KILLS << " ended savers replaced the file at least once; "
            << "the last state was " << last_state << "\n";
}

}  // namespace
}  // namespace tavelmir::test
