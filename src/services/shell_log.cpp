#include "services/shell_log.h"

#include <ctime>
#include <system_error>

#include "url/url.h"

namespace tavelmir::services {
namespace {

// What is written on one line: every control character (a line break among them) as a
// space, so no event can forge another.
std::string one_line(std::string_view text) {
  std::string line(text);
  for (char& c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) c = ' ';
  }
  return line;
}

std::filesystem::path older_file(const std::filesystem::path& file) {
  std::filesystem::path older = file;
  older += ".1";
  return older;
}

}  // namespace

std::string log_url(std::string_view text) {
  const auto parsed = url::parse(text);
  if (!parsed) return "(not a URL)";
  std::string kept(parsed->scheme());
  kept += ':';
  if (!parsed->has_host()) {
    // Without a host the path is the content (data:, javascript:, mailto:), except about:'s
    // name of a page.
    if (parsed->scheme() == "about") kept += parsed->pathname();
    return kept;
  }
  kept += "//";
  kept += parsed->hostname();
  if (parsed->port()) {
    kept += ':';
    kept += std::to_string(*parsed->port());
  }
  kept += parsed->pathname();
  return kept;
}

std::string log_time(std::chrono::system_clock::time_point at) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
  std::tm utc{};
#ifdef _WIN32
  gmtime_s(&utc, &seconds);
#else
  gmtime_r(&seconds, &utc);
#endif
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return std::string(text, length);
}

Result<ShellLog> ShellLog::open(const std::filesystem::path& folder, std::uintmax_t limit) {
  std::error_code error;
  if (!std::filesystem::exists(folder, error)) {
    std::filesystem::create_directories(folder, error);
    if (error) return fail("cannot make the log's folder: " + error.message());
    // Only the user reads what the shell did.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, error);
  }
  ShellLog log;
  log.file_ = folder / LOG_FILE_NAME;
  log.limit_ = limit;
  log.size_ = std::filesystem::file_size(log.file_, error);
  if (error) log.size_ = 0;
  log.out_.open(log.file_, std::ios::binary | std::ios::app);
  if (!log.out_) return fail("cannot open the log file for writing");
  return log;
}

void ShellLog::write(std::string_view event, std::chrono::system_clock::time_point at) {
  if (!out_.is_open()) return;
  std::string line = log_time(at);
  line += ' ';
  line += one_line(event);
  line += '\n';
  if (size_ > 0 && size_ + line.size() > limit_) rotate();
  if (!out_.is_open()) return;
  out_.write(line.data(), static_cast<std::streamsize>(line.size()));
  out_.flush();
  size_ += line.size();
}

void ShellLog::rotate() {
  out_.close();
  std::error_code error;
  // Removed first: a rename over an existing file fails on some systems.
  std::filesystem::remove(older_file(file_), error);
  std::filesystem::rename(file_, older_file(file_), error);
  // A file that cannot be moved aside (another process holds it open on Windows, something
  // stands in the older file's place) keeps the lines it has, which are what a user sends:
  // this log writes no more rather than emptying it or growing past its bound.
  if (error) return;
  out_.open(file_, std::ios::binary | std::ios::app);
  size_ = 0;
}

}  // namespace tavelmir::services
