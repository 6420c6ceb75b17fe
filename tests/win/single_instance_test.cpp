// One instance per session, with two real processes of the program: the instance mutex,
// the listener window found with FindWindowW and the WM_COPYDATA hand-off are Windows' own.
#include <algorithm>

#include "shell_fixture.h"
// After windows.h.
#include <tlhelp32.h>

#include <cwctype>
// The shell headers after windows.h.
#include "services/single_instance_facility.h"
#include "util/handles_win.h"

namespace tavelmir::test {
namespace {

namespace protocol = webview2_double;
using Clock = std::chrono::steady_clock;

constexpr const wchar_t* MUTEX_NAME = L"app.tavelmir.desktop-sim";
constexpr const wchar_t* LISTENER_CLASS = L"app.tavelmir.desktop-sic";
constexpr const wchar_t* LISTENER_TITLE = L"app.tavelmir.desktop-siw";
constexpr const wchar_t* STORY_LINK = L"tavelmir://open/story?id=42";
constexpr ULONG_PTR HAND_OFF_TAG = 1542;

struct TitleCount {
  std::wstring_view title;
  int count = 0;
};

BOOL CALLBACK count_title(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<TitleCount*>(data);
  wchar_t title[256] = {};
  const int length = GetWindowTextW(window, title, 256);
  if (std::wstring_view(title, length) == search->title) ++search->count;
  return TRUE;
}

// Top-level windows of any process with exactly this title.
int count_windows_titled(std::wstring_view title) {
  TitleCount search{title};
  EnumWindows(&count_title, reinterpret_cast<LPARAM>(&search));
  return search.count;
}

bool mutex_exists() {
  // Closed at once: an open handle would keep the mutex alive.
  return static_cast<bool>(util::UniqueHandle(OpenMutexW(SYNCHRONIZE, FALSE, MUTEX_NAME)));
}

// Position of the first log line equal to `line`, or none.
std::optional<std::size_t> line_index(const std::filesystem::path& log, std::string_view line) {
  const auto lines = read_lines(log);
  const auto found = std::find(lines.begin(), lines.end(), line);
  if (found == lines.end()) return std::nullopt;
  return static_cast<std::size_t>(found - lines.begin());
}

std::size_t count_lines_starting(const std::filesystem::path& log, std::string_view prefix) {
  const auto lines = read_lines(log);
  return static_cast<std::size_t>(
      std::count_if(lines.begin(), lines.end(),
                    [&](const std::string& line) { return line.starts_with(prefix); }));
}

struct WindowSearch {
  DWORD process = 0;
  std::vector<HWND> found;
};

BOOL CALLBACK collect_window_of(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<WindowSearch*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == search->process) search->found.push_back(window);
  return TRUE;
}

// Every window of the process: top-level ones and message-only ones.
std::vector<HWND> windows_of(DWORD process) {
  WindowSearch search;
  search.process = process;
  EnumWindows(&collect_window_of, reinterpret_cast<LPARAM>(&search));
  for (HWND window = FindWindowExW(HWND_MESSAGE, nullptr, nullptr, nullptr); window != nullptr;
       window = FindWindowExW(HWND_MESSAGE, window, nullptr, nullptr)) {
    collect_window_of(window, reinterpret_cast<LPARAM>(&search));
  }
  return search.found;
}

std::wstring lower(std::wstring_view text) {
  std::wstring out(text);
  for (auto& c : out) c = static_cast<wchar_t>(std::towlower(c));
  return out;
}

// The file names of the modules the process has loaded, lower case; none when it has ended.
std::vector<std::wstring> modules_of(DWORD process) {
  std::vector<std::wstring> names;
  const util::UniqueHandle snapshot(
      CreateToolhelp32Snapshot(TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32, process));
  if (!snapshot || snapshot.get() == INVALID_HANDLE_VALUE) return names;
  MODULEENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Module32FirstW(snapshot.get(), &entry); more;
       more = Module32NextW(snapshot.get(), &entry)) {
    names.push_back(lower(entry.szModule));
  }
  return names;
}

bool contains(const std::vector<std::wstring>& names, std::wstring_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::string navigate_line(std::string_view path) {
  return std::string(protocol::LOG_NAVIGATE) + std::string(build::SERVICE_ORIGIN) +
         std::string(path);
}

LRESULT send_copydata(HWND window, ULONG_PTR tag, std::string_view bytes) {
  COPYDATASTRUCT data{};
  data.dwData = tag;
  data.cbData = static_cast<DWORD>(bytes.size());
  data.lpData = const_cast<char*>(bytes.data());
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), 0, 30000,
                           &answer)) {
    return -1;
  }
  return static_cast<LRESULT>(answer);
}

struct LaterLaunch {
  std::optional<DWORD> status;  // none: still running at the bound
  bool own_window = false;      // a "Tavelmir" window of its own, or a second one anywhere
  std::chrono::milliseconds took{};
  std::filesystem::path log;  // its own double's log
};

class SingleInstance : public ShellTest {
 protected:
  std::filesystem::path program() const { return folder_.path() / "tavelmir-desktop.exe"; }

  // The first instance, shown with its start page.
  void start_first() {
    start();
    wait_for_start_page();
    window_ = wait_for_window(shell_->id(), L"Tavelmir", STARTUP_TIMEOUT);
    ASSERT_NE(window_, nullptr) << "no window titled Tavelmir";
    ASSERT_TRUE(eventually([&] { return IsWindowVisible(window_) != FALSE; }, STARTUP_TIMEOUT));
    listener_ = FindWindowW(LISTENER_CLASS, LISTENER_TITLE);
    ASSERT_NE(listener_, nullptr) << "no listener window";
  }

  // Starts the program again and watches it until it ends (or the bound passes), looking
  // the whole time for a main window of its own or a second main window anywhere.
  LaterLaunch launch_again(const std::vector<std::wstring>& arguments,
                           std::chrono::milliseconds bound = STARTUP_TIMEOUT) {
    LaterLaunch launch;
    launch.log = folder_.path() / ("later-" + std::to_string(++launches_) + ".log");
    const auto begun = Clock::now();
    auto process =
        ShellProcess::start(program(), {{protocol::LOG_VARIABLE, launch.log.wstring()}}, arguments);
    if (!process) {
      ADD_FAILURE() << "cannot start the later launch";
      return launch;
    }
    while (!(launch.status = process->wait_for_exit(5ms))) {
      if (wait_for_window(process->id(), L"Tavelmir", 0ms) != nullptr ||
          count_windows_titled(L"Tavelmir") > 1) {
        launch.own_window = true;
      }
      if (Clock::now() - begun > bound) break;
    }
    launch.took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begun);
    return launch;
  }

  // A later launch that handed over: status 0, no window, no web view of its own.
  static void expect_handed_over(const LaterLaunch& launch) {
    EXPECT_FALSE(launch.own_window) << "the later launch showed a main window";
    EXPECT_EQ(count_lines_starting(launch.log, protocol::LOG_ENVIRONMENT), 0u)
        << "the later launch created a web view environment";
    ASSERT_TRUE(launch.status.has_value()) << "the later launch is still running";
    EXPECT_EQ(*launch.status, 0u);
  }

  void minimise() {
    ShowWindow(window_, SW_MINIMIZE);
    ASSERT_TRUE(eventually([&] { return IsIconic(window_) != FALSE; }, 10s));
  }

  HWND listener_ = nullptr;
  int launches_ = 0;
};

TEST_F(SingleInstance, TheFirstInstanceHoldsTheMutexAndAnInvisibleListenerWindow) {
  start_first();
  EXPECT_TRUE(mutex_exists());
  DWORD owner = 0;
  GetWindowThreadProcessId(listener_, &owner);
  EXPECT_EQ(owner, shell_->id());
  // WS_POPUP | WS_VISIBLE; Windows adds WS_CLIPSIBLINGS to every top-level window.
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(listener_, GWL_STYLE)) & ~WS_CLIPSIBLINGS,
            0x90000000u);
  // Layered without attributes (so nothing of it is drawn), a tool window (no taskbar
  // button), transparent to the mouse and never activated.
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(listener_, GWL_EXSTYLE)), 0x080800A0u);
  EXPECT_EQ(GetWindow(listener_, GW_OWNER), nullptr);
  EXPECT_EQ(GetParent(listener_), nullptr);

  // Closing the main window ends the process and releases both.
  ASSERT_TRUE(PostMessageW(window_, WM_CLOSE, 0, 0));
  const auto status = shell_->wait_for_exit(STARTUP_TIMEOUT);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0u);
  EXPECT_FALSE(mutex_exists());
  EXPECT_EQ(FindWindowW(LISTENER_CLASS, LISTENER_TITLE), nullptr);
}

TEST_F(SingleInstance, ALaterLaunchWithALinkHandsItToTheRunningInstanceAndEnds) {
  start_first();
  minimise();
  const LaterLaunch launch = launch_again({STORY_LINK});
  expect_handed_over(launch);

  // The running instance was sent to the story after its start page, and came forward.
  ASSERT_TRUE(eventually([&] { return has_line(log_, navigate_line("/story/42")); }, 10s));
  EXPECT_LT(line_index(log_, navigate_line("/")), line_index(log_, navigate_line("/story/42")));
  EXPECT_TRUE(eventually([&] { return IsIconic(window_) == FALSE; }, 10s));
  EXPECT_TRUE(eventually([&] { return GetForegroundWindow() == window_; }, 10s));
  EXPECT_EQ(count_windows_titled(L"Tavelmir"), 1);
}

TEST_F(SingleInstance, LaterLaunchesWithoutOneLinkBringTheWindowForwardWithoutNavigating) {
  start_first();
  const std::vector<std::vector<std::wstring>> argument_lists = {
      {},
      {STORY_LINK, L"--second"},
      {L"tavelmir://open/story?id=42|x"},  // arrives as two arguments
      {L"https://example.org/story/42"},
  };
  for (const auto& arguments : argument_lists) {
    SCOPED_TRACE(testing::Message()
                 << arguments.size() << " argument(s)" << (arguments.empty() ? "" : ", first: ")
                 << (arguments.empty() ? std::string()
                                       : std::string(arguments[0].begin(), arguments[0].end())));
    minimise();
    const LaterLaunch launch = launch_again(arguments);
    expect_handed_over(launch);
    EXPECT_TRUE(eventually([&] { return IsIconic(window_) == FALSE; }, 10s))
        << "the window stayed minimised";
  }
  // The barrier: a launch whose link does load its page. Hand-offs are acted on in the order
  // they came, so a load any launch above had caused would be logged before this one's.
  expect_handed_over(launch_again({STORY_LINK}));
  ASSERT_TRUE(eventually([&] { return has_line(log_, navigate_line("/story/42")); }, 10s));
  EXPECT_EQ(count_lines_starting(log_, protocol::LOG_NAVIGATE), 2u)
      << "a launch without one link loaded a page";
}

TEST_F(SingleInstance, HandOffMessagesAreReadUpToTheirFirstNul) {
  start_first();
  // Another tag is answered TRUE and changes nothing.
  EXPECT_EQ(
      send_copydata(listener_, 1543, std::string_view("C:\\|p|tavelmir://open/story?id=7\0", 33)),
      TRUE);
  EXPECT_EQ(send_copydata(listener_, 0, "C:\\|p|tavelmir://open/story?id=8"), TRUE);
  // No NUL: all cbData bytes count.
  EXPECT_EQ(send_copydata(listener_, HAND_OFF_TAG, "C:\\|p|tavelmir://open/story?id=43"), TRUE);
  // Bytes after the NUL are not read; here they would add a third argument.
  EXPECT_EQ(send_copydata(listener_, HAND_OFF_TAG,
                          std::string_view("C:\\|p|tavelmir://open/story?id=44\0|more", 39)),
            TRUE);
  // A working directory that is not UTF-8 does not stop the link.
  EXPECT_EQ(send_copydata(listener_, HAND_OFF_TAG, "\xff\xfe|p|tavelmir://open/story?id=45"), TRUE);
  // Two arguments after the program path: no link.
  EXPECT_EQ(send_copydata(listener_, HAND_OFF_TAG, "C:\\|p|tavelmir://open/story?id=46|x"), TRUE);
  ASSERT_TRUE(eventually([&] { return has_line(log_, navigate_line("/story/45")); }, 10s));
  const auto lines = read_lines(log_);
  std::vector<std::string> navigations;
  for (const auto& line : lines) {
    if (line.starts_with(protocol::LOG_NAVIGATE)) navigations.push_back(line);
  }
  EXPECT_EQ(navigations,
            (std::vector<std::string>{navigate_line("/"), navigate_line("/story/43"),
                                      navigate_line("/story/44"), navigate_line("/story/45")}));
}

TEST_F(SingleInstance, AfterTheFirstInstanceEndsTheNextLaunchIsTheFirstInstance) {
  start_first();
  ASSERT_TRUE(PostMessageW(window_, WM_CLOSE, 0, 0));
  const auto status = shell_->wait_for_exit(STARTUP_TIMEOUT);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0u);

  const std::filesystem::path log = folder_.path() / "next.log";
  auto next =
      ShellProcess::start(program(), {{protocol::LOG_VARIABLE, log.wstring()}}, {STORY_LINK});
  ASSERT_TRUE(next.has_value());
  shell_.reset();
  shell_.emplace(std::move(*next));
  EXPECT_NE(wait_for_window(shell_->id(), L"Tavelmir", STARTUP_TIMEOUT), nullptr)
      << "the next launch showed no window of its own";
  ASSERT_TRUE(
      eventually([&] { return has_line(log, navigate_line("/story/42")); }, STARTUP_TIMEOUT));
  EXPECT_LT(line_index(log, navigate_line("/")), line_index(log, navigate_line("/story/42")));
  EXPECT_TRUE(mutex_exists());
  HWND listener = FindWindowW(LISTENER_CLASS, LISTENER_TITLE);
  DWORD owner = 0;
  GetWindowThreadProcessId(listener, &owner);
  EXPECT_EQ(owner, shell_->id());
}

TEST_F(SingleInstance, ALaterLaunchDoesNotWaitLongForAnInstanceThatStoppedResponding) {
  start_first();
  HWND control = wait_for_double(shell_->id(), STARTUP_TIMEOUT);
  ASSERT_NE(control, nullptr);
  constexpr auto BLOCKED = 20s;
  ASSERT_EQ(send_to_double(control, protocol::BLOCK_EVENT_LOOP,
                           std::to_string(std::chrono::milliseconds(BLOCKED).count())),
            1);
  const LaterLaunch launch = launch_again({STORY_LINK}, 2 * BLOCKED);
  expect_handed_over(launch);
  // Bounded by the hand-off timeout, not by the instance's silence.
  static_assert(std::chrono::milliseconds(services::HAND_OFF_TIMEOUT_MS) < BLOCKED - 5s);
  EXPECT_LT(launch.took, BLOCKED - 5s);
}

// A later launch hands over before the back end starts: it never creates a window of its own
// (the back end's first act after COM is its task window), and never loads the WebView2
// loader. It is watched for its whole life, which a blocked instance stretches to the
// hand-off timeout.
TEST_F(SingleInstance, ALaterLaunchCreatesNoWindowAndLoadsNoWebViewLoader) {
  start_first();
  HWND control = wait_for_double(shell_->id(), STARTUP_TIMEOUT);
  ASSERT_NE(control, nullptr);
  constexpr auto BLOCKED = 20s;
  ASSERT_EQ(send_to_double(control, protocol::BLOCK_EVENT_LOOP,
                           std::to_string(std::chrono::milliseconds(BLOCKED).count())),
            1);
  // The first instance, for comparison: the loader and windows of its own.
  EXPECT_TRUE(contains(modules_of(shell_->id()), L"webview2loader.dll"));
  EXPECT_FALSE(windows_of(shell_->id()).empty());

  auto later = ShellProcess::start(
      program(), {{protocol::LOG_VARIABLE, (folder_.path() / "later.log").wstring()}},
      {STORY_LINK});
  ASSERT_TRUE(later);
  const auto give_up = Clock::now() + 2 * BLOCKED;
  bool saw_modules = false;
  std::vector<HWND> windows;
  bool loaded_loader = false;
  std::optional<DWORD> status;
  while (!(status = later->wait_for_exit(10ms))) {
    const auto modules = modules_of(later->id());
    if (contains(modules, L"tavelmir-desktop.exe")) saw_modules = true;
    if (contains(modules, L"webview2loader.dll")) loaded_loader = true;
    for (HWND window : windows_of(later->id())) {
      if (std::find(windows.begin(), windows.end(), window) == windows.end()) {
        windows.push_back(window);
      }
    }
    if (Clock::now() > give_up) break;  // a launch that never ends fails below
  }
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0u);
  EXPECT_TRUE(saw_modules) << "the later launch's modules were never read";
  EXPECT_FALSE(loaded_loader) << "the later launch loaded WebView2Loader.dll";
  EXPECT_TRUE(windows.empty()) << "the later launch created " << windows.size() << " window(s)";
}

TEST_F(SingleInstance, LaterLaunchesAreHandledOneAfterTheOther) {
  start_first();
  constexpr int RUNS = 5;
  for (int run = 0; run < RUNS; ++run) {
    SCOPED_TRACE(run);
    expect_handed_over(launch_again({STORY_LINK}));
  }
  ASSERT_TRUE(eventually(
      [&] { return count_lines_starting(log_, navigate_line("/story/42")) == RUNS; }, 10s));
}

}  // namespace
}  // namespace tavelmir::test
