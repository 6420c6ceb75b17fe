// The shell's own log: a small file the user can send when something went wrong after days
// of use. One line per event, "2027-01-05T05:34:52Z what happened", appended and flushed at
// once, so a crash loses nothing written before it. At most two files: when the current one
// would grow past LOG_FILE_LIMIT it becomes LOG_FILE_NAME + ".1", in place of the older one,
// and a new one starts. A line never holds a page's text, nor a URL's user info, query or
// fragment (log_url), and a line break in what is written cannot start a line of its own.
// A log that cannot be written, or whose full file cannot be moved aside, writes nothing
// more: it never stops the shell and never empties the file.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "util/result.h"

namespace tavelmir::services {

inline constexpr std::uintmax_t LOG_FILE_LIMIT = 1024 * 1024;
inline constexpr std::string_view LOG_FILE_NAME = "tavelmir.log";

// A URL as a log line may name it: scheme, host, port and path (a URL without a host: its
// scheme alone, as its path is its content; about:'s page name stays); anything that does
// not parse is "(not a URL)".
std::string log_url(std::string_view url);

// `at` in UTC, to the second: "2027-01-05T05:34:52Z".
std::string log_time(std::chrono::system_clock::time_point at);

class ShellLog {
 public:
  // A log that writes nothing.
  ShellLog() = default;
  // Appends to LOG_FILE_NAME in `folder`, made (for the user alone where the system has
  // such rights) when it is missing; the error says why it cannot be written.
  static Result<ShellLog> open(const std::filesystem::path& folder,
                               std::uintmax_t limit = LOG_FILE_LIMIT);

  ShellLog(ShellLog&&) = default;
  ShellLog& operator=(ShellLog&&) = default;

  bool writing() const { return out_.is_open(); }
  void write(std::string_view event,
             std::chrono::system_clock::time_point at = std::chrono::system_clock::now());

 private:
  void rotate();

  std::filesystem::path file_;
  std::uintmax_t limit_ = LOG_FILE_LIMIT;
  std::uintmax_t size_ = 0;
  std::ofstream out_;
};

}  // namespace tavelmir::services
