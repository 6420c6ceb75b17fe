// The Win32 back end in this process, with the WebView2 loader double beside the test
// program as WebView2Loader.dll.
#include "platform/backend.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "platform/win32/app_user_model_id.h"
#include "platform/win32/dpi.h"
#include "platform/win32/environment_options.h"
#include "platform/win32/native_window.h"
#include "support/test_files.h"
#include "tavelmir/build_settings.h"
#include "url/url.h"
#include "util/text_win.h"
#include "webview2_double/double_protocol.h"

namespace tavelmir::platform {
namespace {

namespace protocol = test::webview2_double;

constexpr const wchar_t* TITLE = L"Tavelmir back-end test";

config::WindowDeclaration main_declaration() {
  config::WindowDeclaration declaration;
  declaration.label = "main";
  declaration.start_url = *url::parse(std::string(build::SERVICE_ORIGIN) + "/");
  declaration.title = "Tavelmir back-end test";
  declaration.size = {1280, 800};
  declaration.min_size = config::LogicalSize{900, 600};
  declaration.decorations = true;
  declaration.resizable = true;
  declaration.maximizable = true;
  declaration.minimizable = true;
  declaration.closable = true;
  declaration.background_color = config::Rgba{13, 14, 22, 255};
  declaration.javascript_enabled = true;
  return declaration;
}

// The value of a result; none for an error.
template <class T>
std::optional<T> value_of(const Result<T>& result) {
  return result ? std::optional<T>(*result) : std::nullopt;
}

std::string event_name(const WindowEvent& event) {
  if (std::holds_alternative<WindowMoved>(event)) return "moved";
  if (std::holds_alternative<WindowResized>(event)) return "resized";
  if (std::holds_alternative<WindowCloseRequested>(event)) return "close-requested";
  if (std::holds_alternative<PageIncident>(event)) return "page incident";
  return "destroyed";
}

class Win32Backend : public testing::Test {
 protected:
  void SetUp() override {
    log_ = folder_.path() / "webview2.log";
    SetEnvironmentVariableW(protocol::LOG_VARIABLE, log_.c_str());
    context_.config.identifier = "app.tavelmir.desktop-backend-test";
    context_.default_window_icon = config::RgbaImage{icon_, 32, 32};
    backend_ = make_native_backend();
    ASSERT_TRUE(backend_->init(context_));
  }
  void TearDown() override {
    window_.reset();
    backend_.reset();
    SetEnvironmentVariableW(protocol::LOG_VARIABLE, nullptr);
    SetEnvironmentVariableW(protocol::ENVIRONMENT_RESULT_VARIABLE, nullptr);
    SetEnvironmentVariableW(protocol::WITHOUT_PRINT_UI_VARIABLE, nullptr);
  }

  NativeWindowCallbacks recording_callbacks() {
    NativeWindowCallbacks callbacks;
    callbacks.navigation = [this](const url::Url& target) {
      asked_.push_back(std::string(target.href()));
      return target.hostname() != "refused.example";
    };
    callbacks.new_window = [this](const url::Url& target, const NewWindowFeatures&) {
      new_windows_.push_back(std::string(target.href()));
      return NewWindowResponse::Deny;
    };
    callbacks.event = [this](const WindowEvent& event) { events_.push_back(event_name(event)); };
    return callbacks;
  }

  void create_main_window() {
    auto window = backend_->create_window(main_declaration(), context_, recording_callbacks());
    ASSERT_TRUE(window) << window.error().message;
    window_ = std::move(*window);
    handle_ = FindWindowW(nullptr, TITLE);
    ASSERT_NE(handle_, nullptr);
  }

  // Lets the window's queued messages (and the double's callbacks) run.
  static void dispatch_pending() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }

  LRESULT raise(std::uintptr_t request, std::string_view uri) {
    HWND control = FindWindowExW(HWND_MESSAGE, nullptr, protocol::CONTROL_WINDOW_CLASS,
                                 protocol::CONTROL_WINDOW_TITLE);
    if (control == nullptr) return -1;
    COPYDATASTRUCT data{request, static_cast<DWORD>(uri.size()), const_cast<char*>(uri.data())};
    return SendMessageW(control, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
  }

  UINT dpi() const { return win32::window_dpi(handle_); }

  test::TempFolder folder_;
  std::filesystem::path log_;
  std::array<std::uint8_t, 32 * 32 * 4> icon_{};
  config::AppContext context_;
  std::unique_ptr<Backend> backend_;
  std::unique_ptr<NativeWindow> window_;
  HWND handle_ = nullptr;
  std::vector<std::string> asked_;
  std::vector<std::string> new_windows_;
  std::vector<std::string> events_;
};

TEST(AppUserModelId, RefusesWhatWindowsCannotTake) {
  for (const std::string& identifier :
       {std::string(), std::string("with space"), std::string(129, 'a')}) {
    EXPECT_FALSE(win32::set_app_user_model_id(identifier)) << "'" << identifier << "'";
  }
}

TEST_F(Win32Backend, CreatesAHiddenWindowOfTheDeclaredSizeThatLoadsTheStartUrl) {
  create_main_window();
  EXPECT_FALSE(IsWindowVisible(handle_));
  EXPECT_EQ(value_of(window_->is_visible()), false);
  const PhysicalSize expected{static_cast<std::uint32_t>(win32::to_physical(1280, dpi())),
                              static_cast<std::uint32_t>(win32::to_physical(800, dpi()))};
  EXPECT_EQ(value_of(window_->inner_size()), expected);
  EXPECT_TRUE(test::has_line(log_, "navigate " + std::string(build::SERVICE_ORIGIN) + "/"));
  // The web view fills the client area.
  EXPECT_TRUE(test::has_line(log_, "put_Bounds 0 0 " + std::to_string(expected.width) + " " +
                                       std::to_string(expected.height)));
  EXPECT_NE(SendMessageW(handle_, WM_GETICON, ICON_BIG, 0), 0);
  // Creation itself is not reported as moves or resizes.
  EXPECT_TRUE(events_.empty());
}

TEST_F(Win32Backend, PaintsTheDeclaredBackgroundInWindowAndWebView) {
  create_main_window();
  auto brush = reinterpret_cast<HBRUSH>(GetClassLongPtrW(handle_, GCLP_HBRBACKGROUND));
  LOGBRUSH info{};
  ASSERT_EQ(GetObjectW(brush, sizeof(info), &info), static_cast<int>(sizeof(info)));
  EXPECT_EQ(info.lbColor, RGB(13, 14, 22));
  EXPECT_TRUE(test::has_line(log_, "put_DefaultBackgroundColor 255 13 14 22"));
}

TEST_F(Win32Backend, AppliesTheDeclaredWebViewSettings) {
  create_main_window();
  // Each setting the shell states, with its value and never the other. WebView2's own
  // reload, find and spell checking need its browser accelerator keys on; zoom by keyboard
  // and the developer tools stay off.
  const struct {
    std::string setting;
    bool on;
  } settings[] = {
      {"IsScriptEnabled", true},
      {"AreDevToolsEnabled", false},
      {"IsZoomControlEnabled", false},
      {"AreBrowserAcceleratorKeysEnabled", true},
  };
  for (const auto& expected : settings) {
    const std::string line = "setting " + expected.setting + "=";
    EXPECT_TRUE(test::has_line(log_, line + (expected.on ? "1" : "0"))) << expected.setting;
    EXPECT_FALSE(test::has_line(log_, line + (expected.on ? "0" : "1"))) << expected.setting;
  }
  const auto lines = test::read_lines(log_);
  ASSERT_FALSE(lines.empty());
  const std::string& environment = lines.front();
  EXPECT_NE(environment.find(" arguments=--disable-features=msWebOOUI,msPdfOOUI,"
                             "msSmartScreenProtection "),
            std::string::npos)
      << environment;
  EXPECT_NE(environment.find(" version=143.0.3650.58"), std::string::npos) << environment;
  const std::string language = util::to_utf8(win32::user_default_ui_language());
  EXPECT_NE(environment.find(" language=" + language + " "), std::string::npos) << environment;
  EXPECT_NE(environment.find("\\app.tavelmir.desktop-backend-test "), std::string::npos)
      << environment;
}

TEST_F(Win32Backend, EnforcesTheMinimumSizeButNoMaximum) {
  create_main_window();
  SetWindowPos(handle_, nullptr, 0, 0, 200, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT client{};
  GetClientRect(handle_, &client);
  EXPECT_EQ(client.right, win32::to_physical(900, dpi()));
  EXPECT_EQ(client.bottom, win32::to_physical(600, dpi()));

  // No maximum of its own: whatever limit the system proposes stays.
  MINMAXINFO limits{};
  limits.ptMaxTrackSize = POINT{12345, 6789};
  SendMessageW(handle_, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  EXPECT_EQ(limits.ptMaxTrackSize.x, 12345);
  EXPECT_EQ(limits.ptMaxTrackSize.y, 6789);
  EXPECT_GT(limits.ptMinTrackSize.x, win32::to_physical(900, dpi()));
  EXPECT_GT(limits.ptMinTrackSize.y, win32::to_physical(600, dpi()));
}

TEST_F(Win32Backend, AppliesDeclaredVisibilityMaximisationAndCentring) {
  auto declaration = main_declaration();
  declaration.visible = true;
  declaration.maximized = true;
  auto window = backend_->create_window(declaration, context_, recording_callbacks());
  ASSERT_TRUE(window) << window.error().message;
  HWND handle = FindWindowW(nullptr, TITLE);
  EXPECT_TRUE(IsWindowVisible(handle));
  EXPECT_TRUE(IsZoomed(handle));
  window->reset();

  declaration = main_declaration();
  declaration.size = {400, 300};
  declaration.centered = true;
  window = backend_->create_window(declaration, context_, recording_callbacks());
  ASSERT_TRUE(window) << window.error().message;
  handle = FindWindowW(nullptr, TITLE);
  RECT outer{};
  GetWindowRect(handle, &outer);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  GetMonitorInfoW(MonitorFromWindow(handle, MONITOR_DEFAULTTONEAREST), &monitor);
  EXPECT_LE(std::abs((outer.left + outer.right) - (monitor.rcWork.left + monitor.rcWork.right)), 1);
  EXPECT_LE(std::abs((outer.top + outer.bottom) - (monitor.rcWork.top + monitor.rcWork.bottom)), 1);
  EXPECT_FALSE(IsWindowVisible(handle));
}

TEST_F(Win32Backend, MovesAndResizesInPhysicalPixelsAndReportsIt) {
  create_main_window();
  ASSERT_TRUE(window_->set_position(PhysicalPosition{140, 90}));
  ASSERT_TRUE(window_->set_size(PhysicalSize{1000, 700}));
  EXPECT_EQ(value_of(window_->outer_position()), (PhysicalPosition{140, 90}));
  EXPECT_EQ(value_of(window_->inner_size()), (PhysicalSize{1000, 700}));
  EXPECT_NE(std::find(events_.begin(), events_.end(), "moved"), events_.end());
  EXPECT_NE(std::find(events_.begin(), events_.end(), "resized"), events_.end());
  EXPECT_TRUE(test::has_line(log_, "put_Bounds 0 0 1000 700"));
  EXPECT_TRUE(test::has_line(log_, "NotifyParentWindowPositionChanged"));
}

TEST_F(Win32Backend, MaximisingAHiddenWindowWaitsUntilItIsShown) {
  create_main_window();
  ASSERT_TRUE(window_->maximize());
  EXPECT_FALSE(IsWindowVisible(handle_));
  EXPECT_EQ(value_of(window_->is_maximized()), true);
  ASSERT_TRUE(window_->show());
  EXPECT_TRUE(IsWindowVisible(handle_));
  EXPECT_TRUE(IsZoomed(handle_));
}

TEST_F(Win32Backend, ShowsUnminimisesAndFocuses) {
  create_main_window();
  ASSERT_TRUE(window_->show());
  ShowWindow(handle_, SW_MINIMIZE);
  EXPECT_EQ(value_of(window_->is_minimized()), true);
  ASSERT_TRUE(window_->unminimize());
  EXPECT_EQ(value_of(window_->is_minimized()), false);
  ASSERT_TRUE(window_->set_focus());
  EXPECT_EQ(GetFocus(), handle_);
  // The window's focus goes on to the page (docs/webview2-events.md, focus):
  // MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC).
  EXPECT_TRUE(test::has_line(log_, "MoveFocus 0"));
}

TEST_F(Win32Backend, ClosingReportsCloseRequestedThenDestroyed) {
  create_main_window();
  ASSERT_TRUE(window_->close());
  dispatch_pending();
  ASSERT_GE(events_.size(), 2u);
  EXPECT_EQ(events_[events_.size() - 2], "close-requested");
  EXPECT_EQ(events_.back(), "destroyed");
  EXPECT_FALSE(IsWindow(handle_));
  EXPECT_TRUE(test::has_line(log_, "Close"));
  // A window that is gone refuses every request.
  EXPECT_FALSE(window_->show());
  EXPECT_FALSE(window_->inner_size());
}

TEST_F(Win32Backend, NavigationsAskTheHookAndRefusalsAreCancelled) {
  create_main_window();
  dispatch_pending();  // the start URL's own navigation event
  asked_.clear();
  EXPECT_EQ(raise(protocol::RAISE_NAVIGATION_STARTING, "https://tavelmir.example/a?b#c"), 0);
  EXPECT_EQ(raise(protocol::RAISE_NAVIGATION_STARTING, "https://REFUSED.example/"), 1);
  // A URI that does not parse is cancelled without asking.
  EXPECT_EQ(raise(protocol::RAISE_NAVIGATION_STARTING, "https://exa mple.com/"), 1);
  EXPECT_EQ(asked_, (std::vector<std::string>{"https://tavelmir.example/a?b#c",
                                              "https://refused.example/"}));
}

TEST_F(Win32Backend, FrameNavigationsAskNoHookAndLoadOnlyWebSchemes) {
  create_main_window();
  dispatch_pending();  // the start URL's own navigation event
  asked_.clear();
  struct Case {
    const char* uri;
    LRESULT cancelled;
  };
  const Case cases[] = {
      {"https://payments.example/form", 0},
      {"http://video.example/embed/1", 0},
      {"about:blank", 0},
      {"data:text/html,hello", 0},
      {"blob:https://tavelmir.example/0b5e5a9c-1111-4222-8333-944455556666", 0},
      {"mailto:someone@example.org", 1},
      {"tel:+1-555-0100", 1},
      {"file:///C:/Windows/win.ini", 1},
      {"tavelmir://open/story?id=42", 1},
      {"javascript:alert(1)", 1},
      {"https://exa mple.com/", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(raise(protocol::RAISE_FRAME_NAVIGATION_STARTING, c.uri), c.cancelled) << c.uri;
  }
  // The main frame's hook heard of none of them.
  EXPECT_TRUE(asked_.empty());
}

TEST_F(Win32Backend, NewWindowRequestsAskTheHookAndOpenNothing) {
  create_main_window();
  EXPECT_EQ(raise(protocol::RAISE_NEW_WINDOW_REQUESTED, "https://elsewhere.example/x"), 1);
  EXPECT_EQ(raise(protocol::RAISE_NEW_WINDOW_REQUESTED, "http://[::1"), 1);
  EXPECT_EQ(new_windows_, (std::vector<std::string>{"https://elsewhere.example/x"}));
  EXPECT_FALSE(test::has_line(log_, "put_NewWindow"));
}

// WebView2's own download handling stays: its flyout, the Downloads folder, its names.
TEST_F(Win32Backend, DownloadsKeepTheRuntimesOwnHandlingAndUi) {
  create_main_window();
  dispatch_pending();
  EXPECT_EQ(raise(protocol::RAISE_DOWNLOAD_STARTING, "https://tavelmir.example/report.csv"), 0);
  EXPECT_EQ(raise(protocol::RAISE_DOWNLOAD_STARTING, "blob:https://tavelmir.example/1-2"), 0);
  EXPECT_TRUE(test::has_line(
      log_, "download-starting https://tavelmir.example/report.csv cancel=0 handled=0"));
}

TEST_F(Win32Backend, PrintingOpensTheRuntimesPrintPreview) {
  create_main_window();
  dispatch_pending();
  ASSERT_TRUE(static_cast<win32::Win32NativeWindow&>(*window_).print_page());
  EXPECT_TRUE(test::has_line(log_, "show-print-ui 0"));
  EXPECT_FALSE(test::has_line(log_, "execute-script window.print();"));
}

TEST_F(Win32Backend, PrintingOnARuntimeWithoutPrintUiAsksThePage) {
  SetEnvironmentVariableW(protocol::WITHOUT_PRINT_UI_VARIABLE, L"1");
  create_main_window();
  dispatch_pending();
  const auto printed = static_cast<win32::Win32NativeWindow&>(*window_).print_page();
  SetEnvironmentVariableW(protocol::WITHOUT_PRINT_UI_VARIABLE, nullptr);
  ASSERT_TRUE(printed);
  EXPECT_TRUE(test::has_line(log_, "execute-script window.print();"));
  EXPECT_FALSE(test::has_line(log_, "show-print-ui 0"));
}

TEST_F(Win32Backend, AFailedEnvironmentFailsTheWindow) {
  SetEnvironmentVariableW(protocol::ENVIRONMENT_RESULT_VARIABLE, L"0x80004005");
  auto window = backend_->create_window(main_declaration(), context_, recording_callbacks());
  ASSERT_FALSE(window);
  EXPECT_NE(window.error().message.find("0x80004005"), std::string::npos) << window.error().message;
  EXPECT_EQ(FindWindowW(nullptr, TITLE), nullptr);
}

TEST_F(Win32Backend, UsesADeclaredProfileFolderAndCreatesItWithItsParents) {
  const std::filesystem::path profile = folder_.path() / "profiles" / "main";
  auto declaration = main_declaration();
  declaration.data_directory = profile.string();
  auto window = backend_->create_window(declaration, context_, recording_callbacks());
  ASSERT_TRUE(window) << window.error().message;
  EXPECT_TRUE(std::filesystem::is_directory(profile));
  const auto lines = test::read_lines(log_);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.front().find(" userDataFolder=" + profile.string() + " "), std::string::npos)
      << lines.front();
}

TEST_F(Win32Backend, AProfileFolderThatCannotBeCreatedFailsTheWindow) {
  // A file stands where a parent folder would have to be.
  const std::filesystem::path blocker = folder_.path() / "blocker";
  { std::ofstream(blocker) << "not a folder"; }
  auto declaration = main_declaration();
  declaration.data_directory = (blocker / "profile").string();
  auto window = backend_->create_window(declaration, context_, recording_callbacks());
  ASSERT_FALSE(window);
  EXPECT_NE(window.error().message.find("profile folder"), std::string::npos)
      << window.error().message;
  // Neither WebView2 nor a window was started.
  EXPECT_TRUE(test::read_lines(log_).empty());
  EXPECT_EQ(FindWindowW(nullptr, TITLE), nullptr);
}

TEST_F(Win32Backend, RunsPostedTasksOnTheLoopThreadAndQuitsWithTheStatus) {
  std::atomic<bool> ran_on_loop{false};
  std::thread poster;
  const int status = backend_->run([&] {
    EXPECT_TRUE(backend_->is_loop_thread());
    poster = std::thread([&] {
      EXPECT_FALSE(backend_->is_loop_thread());
      backend_->post([&] { ran_on_loop = backend_->is_loop_thread(); });
      backend_->quit(7);
    });
  });
  poster.join();
  EXPECT_EQ(status, 7);
  EXPECT_TRUE(ran_on_loop);
}

TEST_F(Win32Backend, ListsMonitorsWithTheirFullBounds) {
  auto monitors = backend_->monitors();
  ASSERT_TRUE(monitors);
  ASSERT_FALSE(monitors->empty());
  HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  ASSERT_TRUE(GetMonitorInfoW(primary, &info));
  const Monitor expected{info.rcMonitor.left, info.rcMonitor.top,
                         static_cast<std::uint32_t>(info.rcMonitor.right - info.rcMonitor.left),
                         static_cast<std::uint32_t>(info.rcMonitor.bottom - info.rcMonitor.top)};
  EXPECT_NE(std::find(monitors->begin(), monitors->end(), expected), monitors->end());
}

// What the permission hook hears of WebView2's requests: the origin of the requesting
// document by the URL library, and the kind, those the shell does not name as Other.
TEST_F(Win32Backend, PermissionRequestsReachTheHookWithTheOriginAndKind) {
  std::vector<std::string> heard;
  std::vector<PermissionReply> replies;
  auto callbacks = recording_callbacks();
  callbacks.permission = [&](const PermissionRequest& request, PermissionReply reply) {
    ASSERT_EQ(request.kinds.size(), 1u);
    heard.push_back(request.origin.value_or("(none)") + " " +
                    std::to_string(static_cast<int>(request.kinds[0])));
    replies.push_back(std::move(reply));
  };
  auto window = backend_->create_window(main_declaration(), context_, std::move(callbacks));
  ASSERT_TRUE(window) << window.error().message;
  window_ = std::move(*window);
  const struct {
    int kind;  // COREWEBVIEW2_PERMISSION_KIND
    std::string uri;
    std::string expected;  // origin, then our PermissionKind in decimal
  } rows[] = {
      {1, "https://Tavelmir.example:443/call?x#y", "https://tavelmir.example 2"},  // microphone
      {2, "https://tavelmir.example:8443/", "https://tavelmir.example:8443 1"},    // camera
      {3, "https://tavelmir.example/map", "https://tavelmir.example 5"},           // geolocation
      {4, "https://a.tavelmir.example/", "https://a.tavelmir.example 0"},          // notifications
      {6, "http://tavelmir.example/", "http://tavelmir.example 4"},                // clipboard read
      {0, "https://tavelmir.example/", "https://tavelmir.example 7"},              // unknown
      {5, "https://tavelmir.example/", "https://tavelmir.example 7"},              // other sensors
      {12, "https://tavelmir.example/", "https://tavelmir.example 7"},  // window management
      {99, "https://tavelmir.example/", "https://tavelmir.example 7"},  // a newer kind
      {2, "data:text/html,<p>x", "null 1"},
      {2, "about:blank", "null 1"},
      {2, "no url", "null 1"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(raise(protocol::RAISE_PERMISSION_REQUESTED, std::to_string(row.kind) + " " + row.uri),
              protocol::PERMISSION_DEFERRED)
        << row.uri;
  }
  std::vector<std::string> expected;
  for (const auto& row : rows) expected.push_back(row.expected);
  EXPECT_EQ(heard, expected);

  // Each answer, whenever it comes, sets the state and completes the deferral once; a reply
  // dropped unanswered denies.
  replies[0].answer(true);
  replies[0].answer(false);
  replies[1].answer(false);
  replies.clear();
  const auto settled = [&](const std::string& kind_and_uri, const std::string& state) {
    return test::has_line(log_, std::string(protocol::LOG_PERMISSION_REQUESTED) + kind_and_uri +
                                    " state=" + state +
                                    " handled=1 saves-in-profile=0 deferral=completed");
  };
  EXPECT_TRUE(settled("1 https://Tavelmir.example:443/call?x#y", "1"));
  EXPECT_TRUE(settled("2 https://tavelmir.example:8443/", "2"));
  for (std::size_t i = 2; i < std::size(rows); ++i) {
    EXPECT_TRUE(settled(std::to_string(rows[i].kind) + " " + rows[i].uri, "2")) << rows[i].uri;
  }
  for (const auto& line : test::read_lines(log_)) {
    EXPECT_FALSE(line.starts_with(protocol::LOG_DEFERRAL_COMPLETED_AGAIN)) << line;
  }
}

// The visible task dialogs owned by `owner`, looked for from any thread.
std::vector<HWND> questions_of(HWND owner) {
  struct Search {
    HWND owner;
    std::vector<HWND> found;
  } search{owner, {}};
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto* search = reinterpret_cast<Search*>(data);
        wchar_t name[16] = {};
        GetClassNameW(window, name, static_cast<int>(std::size(name)));
        if (std::wstring_view(name) == L"#32770" && GetWindow(window, GW_OWNER) == search->owner &&
            IsWindowVisible(window)) {
          search->found.push_back(window);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::wstring text_of(HWND window) {
  wchar_t text[512] = {};
  DWORD_PTR length = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text),
                      SMTO_NORMAL, 5000, &length);
  return text;
}

// The dialog's text (its title and every child's, one per line) and its button with `label`.
std::pair<std::wstring, HWND> read_question(HWND dialog, const std::wstring& label) {
  std::pair<std::wstring, HWND> found{text_of(dialog), nullptr};
  struct Context {
    std::pair<std::wstring, HWND>* found;
    const std::wstring* label;
  } context{&found, &label};
  EnumChildWindows(
      dialog,
      [](HWND child, LPARAM data) -> BOOL {
        auto* context = reinterpret_cast<Context*>(data);
        const std::wstring text = text_of(child);
        context->found->first += L"\n" + text;
        if (text == *context->label) context->found->second = child;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&context));
  return found;
}

// Questions asked one after the other are shown one at a time, in order, in task dialogs
// owned by the window; each answer comes from the loop, never inside ask.
TEST_F(Win32Backend, AsksQuestionsInItsOwnTaskDialogsOneAtATime) {
  create_main_window();
  ASSERT_TRUE(window_->show());
  std::vector<QuestionAnswer> answers;
  const auto question = [](std::string text) {
    return Question{"Tavelmir", std::move(text), "The detail.", "Allow", "Don't allow"};
  };
  ASSERT_TRUE(
      window_->ask(question("First?"), [&](QuestionAnswer answer) { answers.push_back(answer); }));
  ASSERT_TRUE(
      window_->ask(question("Second?"), [&](QuestionAnswer answer) { answers.push_back(answer); }));
  EXPECT_TRUE(answers.empty()) << "answered inside ask";

  // A user, from another thread: the first dialog alone, answered no, then the second, yes.
  std::vector<std::wstring> seen;
  std::vector<std::size_t> open_at_once;
  std::thread user([&, owner = handle_] {
    for (const auto& [label, fragment] :
         {std::pair<std::wstring, std::wstring>{L"Don't allow", L"First?"},
          {L"Allow", L"Second?"}}) {
      std::vector<HWND> open;
      test::eventually(
          [&] {
            open = questions_of(owner);
            return !open.empty() &&
                   read_question(open.front(), label).first.find(fragment) != std::wstring::npos;
          },
          std::chrono::seconds(20));
      if (open.empty()) return;
      open_at_once.push_back(open.size());
      const auto [text, button] = read_question(open.front(), label);
      seen.push_back(text);
      if (button == nullptr) return;
      DWORD_PTR ignored = 0;
      SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_NORMAL, 5000, &ignored);
    }
  });
  test::eventually(
      [&] {
        dispatch_pending();
        return answers.size() == 2;
      },
      std::chrono::seconds(30));
  user.join();
  EXPECT_EQ(answers, (std::vector<QuestionAnswer>{QuestionAnswer::No, QuestionAnswer::Yes}));
  EXPECT_EQ(open_at_once, (std::vector<std::size_t>{1, 1}));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].substr(0, seen[0].find(L'\n')), L"Tavelmir");
  EXPECT_NE(seen[0].find(L"\nThe detail."), std::wstring::npos);
  EXPECT_NE(seen[0].find(L"\nAllow"), std::wstring::npos);
  EXPECT_TRUE(IsWindowEnabled(handle_));
}

// A window destroyed before its questions were shown dismisses them; once it is gone it
// asks nothing more.
TEST_F(Win32Backend, AWindowThatGoesDismissesItsQuestions) {
  create_main_window();
  std::vector<QuestionAnswer> answers;
  const Question question{"Tavelmir", "Now?", "", "Allow", "Don't allow"};
  ASSERT_TRUE(window_->ask(question, [&](QuestionAnswer answer) { answers.push_back(answer); }));
  ASSERT_TRUE(window_->ask(question, [&](QuestionAnswer answer) { answers.push_back(answer); }));
  DestroyWindow(handle_);
  EXPECT_EQ(answers,
            (std::vector<QuestionAnswer>{QuestionAnswer::Dismissed, QuestionAnswer::Dismissed}));
  EXPECT_FALSE(window_->ask(question, [&](QuestionAnswer answer) { answers.push_back(answer); }));
  dispatch_pending();
  EXPECT_EQ(answers.size(), 2u);
}

}  // namespace
}  // namespace tavelmir::platform
