// Test folders and the double's log: what both the in-process and the whole-program
// Windows tests read.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tavelmir::test {

using namespace std::chrono_literals;

// A fresh folder under the temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Repeats `check` until it holds or the time is up.
bool eventually(const std::function<bool()>& check, std::chrono::milliseconds timeout);

// The lines of a UTF-8 log file so far (none when it does not exist yet).
std::vector<std::string> read_lines(const std::filesystem::path& file);
bool has_line(const std::filesystem::path& file, std::string_view line);

}  // namespace tavelmir::test
