// The WebView2 double against docs/webview2-events.md: each row of that table is a sequence
// the double replays (RAISE_SEQUENCE), and here each row's events, in the order and with the
// arguments the table gives, are compared with what the double raised. The host here is a
// bare one of the test's own (no shell), loading the double as the shell loads the loader.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/com_callback.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/webview2.h"
#include "support/test_files.h"
#include "util/handles_win.h"
#include "util/text_win.h"
#include "webview2_double/double_protocol.h"

namespace tavelmir::test {
namespace {

namespace wv2 = platform::win32::wv2;
namespace protocol = webview2_double;
using platform::win32::ComPtr;

// What the host here does with what it is asked: it refuses navigations to this host,
// takes F5 as its own key (on its key down only), opens no window of its own except for
// popups of the popup host, and allows every permission.
constexpr std::wstring_view REFUSED_HOST = L"https://refused.example/";
constexpr std::wstring_view POPUP_HOST = L"https://popup.example/";

struct Row {
  const char* name;  // the row of docs/webview2-events.md
  std::string sequence;
  std::vector<std::string> events;  // without the "event " prefix
};

std::vector<Row> rows() {
  const std::string page = "https://service.example/page";
  const std::string next = "https://service.example/next";
  const std::string refused = "https://refused.example/page";
  const auto committed = [](int id) {
    const std::string n = std::to_string(id);
    return std::vector<std::string>{"SourceChanged new-document=1",
                                    "ContentLoading id=" + n + " error-page=0", "HistoryChanged",
                                    "DOMContentLoaded id=" + n};
  };
  const auto join = [](std::vector<std::string> first, const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
  };
  return {
      {"normal-load", "load " + page,
       join(join({"NavigationStarting " + page + " id=1 redirected=0 cancel=0"}, committed(1)),
            {"NavigationCompleted id=1 success=1 status=0 http=200"})},
      {"redirect", "redirect " + page + " " + next,
       join(join({"NavigationStarting " + page + " id=1 redirected=0 cancel=0",
                  "NavigationStarting " + next + " id=1 redirected=1 cancel=0"},
                 committed(1)),
            {"NavigationCompleted id=1 success=1 status=0 http=200"})},
      {"policy-refused",
       "load " + refused,
       {"NavigationStarting " + refused + " id=1 redirected=0 cancel=1",
        "NavigationCompleted id=1 success=0 status=14 http=0"}},
      {"redirect-refused",
       "redirect " + page + " " + refused,
       {"NavigationStarting " + page + " id=1 redirected=0 cancel=0",
        "NavigationStarting " + refused + " id=1 redirected=1 cancel=1",
        "NavigationCompleted id=1 success=0 status=14 http=0"}},
      {"http-error-page", "http-error 404 " + page,
       join(join({"NavigationStarting " + page + " id=1 redirected=0 cancel=0"}, committed(1)),
            {"NavigationCompleted id=1 success=0 status=0 http=404"})},
      {"unreachable",
       "unreachable 12 " + page,
       {"NavigationStarting " + page + " id=1 redirected=0 cancel=0",
        "ContentLoading id=1 error-page=1", "NavigationCompleted id=1 success=0 status=12 http=0"}},
      {"download",
       "download " + page,
       {"NavigationStarting " + page + " id=1 redirected=0 cancel=0",
        "NavigationCompleted id=1 success=0 status=9 http=0", "DownloadStarting " + page}},
      {"no-content-204",
       "no-content 204 " + page,
       {"NavigationStarting " + page + " id=1 redirected=0 cancel=0",
        "NavigationCompleted id=1 success=0 status=9 http=204"}},
      {"no-content-205",
       "no-content 205 " + page,
       {"NavigationStarting " + page + " id=1 redirected=0 cancel=0",
        "NavigationCompleted id=1 success=0 status=9 http=205"}},
      {"stopped",
       "stopped " + page,
       {"NavigationStarting " + page + " id=1 redirected=0 cancel=0",
        "NavigationCompleted id=1 success=0 status=14 http=0"}},
      {"replaced", "replaced " + page + " " + next,
       join(join({"NavigationStarting " + page + " id=1 redirected=0 cancel=0",
                  "NavigationStarting " + next + " id=2 redirected=0 cancel=0",
                  "NavigationCompleted id=1 success=0 status=14 http=0"},
                 committed(2)),
            {"NavigationCompleted id=2 success=1 status=0 http=200"})},
      {"same-document",
       "same-document " + page + "#comments",
       {"SourceChanged new-document=0", "HistoryChanged"}},
      {"frame-load",
       "frame-load " + page,
       {"FrameNavigationStarting " + page + " cancel=0",
        "FrameNavigationCompleted success=1 status=0"}},
      {"frame-refused",
       "frame-load " + refused,
       {"FrameNavigationStarting " + refused + " cancel=1",
        "FrameNavigationCompleted success=0 status=14"}},
      {"new-window-handled", "new-window " + page, {"NewWindowRequested " + page + " handled=1"}},
      {"new-window-unhandled",
       "new-window https://popup.example/",
       {"NewWindowRequested https://popup.example/ handled=0",
        "PopupOpened https://popup.example/"}},
      {"browser-process-exited", "browser-process-exited", {"ProcessFailed kind=0"}},
      {"render-process-exited", "render-process-exited", {"ProcessFailed kind=1"}},
      {"render-process-unresponsive",
       "render-process-unresponsive",
       {"ProcessFailed kind=2", "ProcessFailed kind=2"}},
      {"frame-render-process-exited", "frame-render-process-exited", {"ProcessFailed kind=3"}},
      {"accelerator-key",
       "key 116",
       {"AcceleratorKeyPressed kind=0 key=116 handled=1",
        "AcceleratorKeyPressed kind=1 key=116 handled=0"}},
      {"accelerator-key-with-alt",
       "key 37 alt",
       {"AcceleratorKeyPressed kind=2 key=37 handled=0",
        "AcceleratorKeyPressed kind=3 key=37 handled=0"}},
      {"frame-permission",
       "permission 2 https://frame.example/embed",
       {"PermissionRequested kind=2 https://frame.example/embed state=1"}},
  };
}

bool starts_with(const wchar_t* text, std::wstring_view prefix) {
  return text != nullptr && std::wstring_view(text).starts_with(prefix);
}

class DoubleAgainstTheTable : public testing::TestWithParam<Row> {
 protected:
  void SetUp() override {
    log_ = folder_.path() / "webview2.log";
    SetEnvironmentVariableW(protocol::LOG_VARIABLE, log_.c_str());
    library_.reset(LoadLibraryW(util::to_utf16(TAVELMIR_WEBVIEW2_DOUBLE_DLL).c_str()));
    ASSERT_TRUE(library_) << "cannot load the double";
    auto create = reinterpret_cast<wv2::CreateCoreWebView2EnvironmentWithOptionsFunction>(
        reinterpret_cast<void*>(GetProcAddress(library_.get(), wv2::CREATE_ENVIRONMENT_EXPORT)));
    ASSERT_NE(create, nullptr);

    ComPtr<wv2::ICoreWebView2Environment> environment;
    bool done = false;
    auto on_environment = platform::win32::EnvironmentCompletedHandler::create(
        [&](HRESULT result, wv2::ICoreWebView2Environment* created) {
          done = true;
          if (SUCCEEDED(result))
            environment = ComPtr<wv2::ICoreWebView2Environment>::share(created);
          return S_OK;
        });
    ASSERT_EQ(create(nullptr, nullptr, nullptr, on_environment.get()), S_OK);
    ASSERT_TRUE(pump_until([&] { return done; }));
    ASSERT_TRUE(environment);

    parent_.reset(CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480,
                                  nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(parent_);
    done = false;
    auto on_controller = platform::win32::ControllerCompletedHandler::create(
        [&](HRESULT result, wv2::ICoreWebView2Controller* created) {
          done = true;
          if (SUCCEEDED(result)) controller_ = ComPtr<wv2::ICoreWebView2Controller>::share(created);
          return S_OK;
        });
    ASSERT_EQ(environment->CreateCoreWebView2Controller(parent_.get(), on_controller.get()), S_OK);
    ASSERT_TRUE(pump_until([&] { return done; }));
    ASSERT_TRUE(controller_);
    ASSERT_EQ(controller_->get_CoreWebView2(view_.put()), S_OK);
    ASSERT_NO_FATAL_FAILURE(listen());
    control_ = FindWindowExW(HWND_MESSAGE, nullptr, protocol::CONTROL_WINDOW_CLASS,
                             protocol::CONTROL_WINDOW_TITLE);
    ASSERT_NE(control_, nullptr);
  }

  void TearDown() override {
    if (controller_) controller_->Close();
    view_.reset();
    controller_.reset();
    pump_until([] { return false; }, 0ms);
    SetEnvironmentVariableW(protocol::LOG_VARIABLE, nullptr);
  }

  // The host's handlers: what they decide is in the header comment.
  void listen() {
    wv2::EventRegistrationToken token{};
    auto refuse = platform::win32::NavigationStartingHandler::create(
        [](wv2::ICoreWebView2*, wv2::ICoreWebView2NavigationStartingEventArgs* args) {
          util::CoTaskMemory<wchar_t> uri;
          if (SUCCEEDED(args->get_Uri(uri.put())) && starts_with(uri.get(), REFUSED_HOST)) {
            args->put_Cancel(TRUE);
          }
          return S_OK;
        });
    ASSERT_EQ(view_->add_NavigationStarting(refuse.get(), &token), S_OK);
    ASSERT_EQ(view_->add_FrameNavigationStarting(refuse.get(), &token), S_OK);
    auto completed = platform::win32::NavigationCompletedHandler::create(
        [](wv2::ICoreWebView2*, wv2::ICoreWebView2NavigationCompletedEventArgs*) { return S_OK; });
    ASSERT_EQ(view_->add_NavigationCompleted(completed.get(), &token), S_OK);
    auto new_window = platform::win32::NewWindowRequestedHandler::create(
        [](wv2::ICoreWebView2*, wv2::ICoreWebView2NewWindowRequestedEventArgs* args) {
          util::CoTaskMemory<wchar_t> uri;
          if (FAILED(args->get_Uri(uri.put())) || !starts_with(uri.get(), POPUP_HOST)) {
            args->put_Handled(TRUE);
          }
          return S_OK;
        });
    ASSERT_EQ(view_->add_NewWindowRequested(new_window.get(), &token), S_OK);
    auto failed = platform::win32::ProcessFailedHandler::create(
        [](wv2::ICoreWebView2*, wv2::ICoreWebView2ProcessFailedEventArgs*) { return S_OK; });
    ASSERT_EQ(view_->add_ProcessFailed(failed.get(), &token), S_OK);
    auto permission = platform::win32::PermissionRequestedHandler::create(
        [](wv2::ICoreWebView2*, wv2::ICoreWebView2PermissionRequestedEventArgs* args) {
          return args->put_State(wv2::COREWEBVIEW2_PERMISSION_STATE_ALLOW);
        });
    ASSERT_EQ(view_->add_PermissionRequested(permission.get(), &token), S_OK);
    auto key = platform::win32::AcceleratorKeyPressedHandler::create(
        [](wv2::ICoreWebView2Controller*, wv2::ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
          wv2::COREWEBVIEW2_KEY_EVENT_KIND kind{};
          UINT pressed = 0;
          if (SUCCEEDED(args->get_KeyEventKind(&kind)) &&
              SUCCEEDED(args->get_VirtualKey(&pressed)) &&
              kind == wv2::COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN && pressed == VK_F5) {
            args->put_Handled(TRUE);
          }
          return S_OK;
        });
    ASSERT_EQ(controller_->add_AcceleratorKeyPressed(key.get(), &token), S_OK);
  }

  // Dispatches this thread's messages (the double's events come from them) until `check`
  // holds; false when the time ran out.
  static bool pump_until(const std::function<bool()>& check,
                         std::chrono::milliseconds timeout = 10s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    do {
      MSG message{};
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
      if (check()) return true;
      Sleep(5);
    } while (std::chrono::steady_clock::now() < end);
    return false;
  }

  LRESULT send(std::uintptr_t request, std::string_view payload) {
    COPYDATASTRUCT data{request, static_cast<DWORD>(payload.size()),
                        const_cast<char*>(payload.data())};
    return SendMessageW(control_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
  }

  // Waits for the sequence's end and returns the events raised before it.
  std::vector<std::string> events_until_end_of(std::string_view name) {
    const std::string end = protocol::LOG_SEQUENCE_END + std::string(name);
    EXPECT_TRUE(pump_until([&] { return has_line(log_, end); })) << "no '" << end << "'";
    std::vector<std::string> events;
    for (const auto& line : read_lines(log_)) {
      if (line == end) break;
      if (line.starts_with(protocol::LOG_EVENT)) {
        events.push_back(line.substr(std::string_view(protocol::LOG_EVENT).size()));
      }
    }
    return events;
  }

  TempFolder folder_;
  std::filesystem::path log_;
  util::UniqueModule library_;
  util::UniqueWindow parent_;
  ComPtr<wv2::ICoreWebView2Controller> controller_;
  ComPtr<wv2::ICoreWebView2> view_;
  HWND control_ = nullptr;
};

TEST_P(DoubleAgainstTheTable, ReplaysTheRowsEventsInOrder) {
  const Row& row = GetParam();
  ASSERT_EQ(send(protocol::RAISE_SEQUENCE, row.sequence), 1) << row.sequence;
  const std::string name = row.sequence.substr(0, row.sequence.find(' '));
  EXPECT_EQ(events_until_end_of(name), row.events);
}

INSTANTIATE_TEST_SUITE_P(Rows, DoubleAgainstTheTable, testing::ValuesIn(rows()),
                         [](const testing::TestParamInfo<Row>& info) {
                           std::string name;
                           for (const char c : std::string_view(info.param.name)) {
                             if (c != '-') name += c;
                           }
                           return name;
                         });

// NavigateToString, the row "navigate-to-string": a document without an HTTP request,
// shown as about:blank.
TEST_F(DoubleAgainstTheTable, NavigateToStringLoadsADocumentWithoutAnHttpStatus) {
  ASSERT_EQ(view_->NavigateToString(L"<p>own page</p>"), S_OK);
  const std::string data = "data:text/html;charset=utf-8;base64,PCFET0NUWVBFPg==";
  EXPECT_EQ(
      events_until_end_of("navigate-to-string"),
      (std::vector<std::string>{"NavigationStarting " + data + " id=1 redirected=0 cancel=0",
                                "SourceChanged new-document=1", "ContentLoading id=1 error-page=0",
                                "HistoryChanged", "DOMContentLoaded id=1",
                                "NavigationCompleted id=1 success=1 status=0 http=0"}));
  util::CoTaskMemory<wchar_t> source;
  ASSERT_EQ(view_->get_Source(source.put()), S_OK);
  EXPECT_STREQ(source.get(), L"about:blank");
}

// After the browser process's failure the web view is closed: every call fails.
TEST_F(DoubleAgainstTheTable, TheWebViewRefusesCallsOnceItsBrowserProcessExited) {
  ASSERT_EQ(send(protocol::RAISE_SEQUENCE, "browser-process-exited"), 1);
  events_until_end_of("browser-process-exited");
  EXPECT_EQ(view_->Navigate(L"https://service.example/"), HRESULT_FROM_WIN32(ERROR_INVALID_STATE));
  util::CoTaskMemory<wchar_t> source;
  EXPECT_EQ(view_->get_Source(source.put()), HRESULT_FROM_WIN32(ERROR_INVALID_STATE));
}

// A NavigationStarting the host cancels is as if it never happened: the navigation under
// way before it is the one that then fails or loads.
TEST_F(DoubleAgainstTheTable, ARefusedNavigationLeavesTheOneUnderWayTheLatest) {
  const std::string page = "https://service.example/page";
  ASSERT_EQ(view_->Navigate(util::to_utf16(page).c_str()), S_OK);
  ASSERT_TRUE(pump_until(
      [&] { return has_line(log_, protocol::LOG_NAVIGATION_STARTING + page + " cancel=0"); }));
  ASSERT_EQ(send(protocol::RAISE_SEQUENCE, "load https://refused.example/page"), 1);
  events_until_end_of("load");
  ASSERT_EQ(send(protocol::RAISE_SEQUENCE, "failed 12"), 1);
  const auto events = events_until_end_of("failed");
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), "NavigationCompleted id=1 success=0 status=12 http=0");
  EXPECT_NE(std::find(events.begin(), events.end(),
                      "NavigationCompleted id=2 success=0 status=14 http=0"),
            events.end());
}

// The row "replaced" for any sequence: a navigation started while one of a sequence is
// under way replaces it, and the first ends cancelled after the second's start.
TEST_F(DoubleAgainstTheTable, ANavigationStartedMeanwhileReplacesTheSequencesOwn) {
  // The host navigates again as soon as the first navigation starts.
  auto again = platform::win32::NavigationStartingHandler::create(
      [this](wv2::ICoreWebView2*, wv2::ICoreWebView2NavigationStartingEventArgs* args) {
        util::CoTaskMemory<wchar_t> uri;
        if (SUCCEEDED(args->get_Uri(uri.put())) && starts_with(uri.get(), L"data:")) {
          view_->Navigate(L"https://service.example/again");
        }
        return S_OK;
      });
  wv2::EventRegistrationToken token{};
  ASSERT_EQ(view_->add_NavigationStarting(again.get(), &token), S_OK);
  ASSERT_EQ(view_->NavigateToString(L"<p>own page</p>"), S_OK);
  const auto events = events_until_end_of("navigate-to-string");
  const auto second = std::find(events.begin(), events.end(),
                                "NavigationStarting https://service.example/again id=2 "
                                "redirected=0 cancel=0");
  ASSERT_NE(second, events.end());
  EXPECT_NE(std::find(second, events.end(), "NavigationCompleted id=1 success=0 status=14 http=0"),
            events.end());
  EXPECT_EQ(std::find(events.begin(), events.end(), "DOMContentLoaded id=1"), events.end())
      << "the replaced navigation went on";
}

// The row "older runtime": the first stable runtime refuses every later interface the
// shell asks for with E_NOINTERFACE, and a current one has them all.
TEST_F(DoubleAgainstTheTable, TheFirstStableRuntimeRefusesEveryLaterInterface) {
  ComPtr<wv2::ICoreWebView2Settings> settings;
  ASSERT_EQ(view_->get_Settings(settings.put()), S_OK);
  const struct {
    const char* name;
    IUnknown* object;
    const IID& iid;
  } later[] = {
      {"ICoreWebView2_4", view_.get(), wv2::IID_ICoreWebView2_4},
      {"ICoreWebView2_16", view_.get(), wv2::IID_ICoreWebView2_16},
      {"ICoreWebView2_18", view_.get(), wv2::IID_ICoreWebView2_18},
      {"ICoreWebView2_24", view_.get(), wv2::IID_ICoreWebView2_24},
      {"ICoreWebView2_27", view_.get(), wv2::IID_ICoreWebView2_27},
      {"ICoreWebView2Controller2", controller_.get(), wv2::IID_ICoreWebView2Controller2},
      {"ICoreWebView2Settings3", settings.get(), wv2::IID_ICoreWebView2Settings3},
  };
  for (const bool first : {false, true}) {
    SetEnvironmentVariableW(protocol::FIRST_RUNTIME_VARIABLE, first ? L"1" : nullptr);
    for (const auto& c : later) {
      void* out = nullptr;
      const HRESULT answer = c.object->QueryInterface(c.iid, &out);
      if (out != nullptr) static_cast<IUnknown*>(out)->Release();
      EXPECT_EQ(answer, first ? E_NOINTERFACE : S_OK) << c.name << (first ? " (first)" : "");
    }
  }
  SetEnvironmentVariableW(protocol::FIRST_RUNTIME_VARIABLE, nullptr);
}

TEST_F(DoubleAgainstTheTable, RefusesASequenceItDoesNotKnow) {
  EXPECT_EQ(send(protocol::RAISE_SEQUENCE, "teleport https://service.example/"),
            protocol::NO_HANDLER);
  EXPECT_EQ(send(protocol::RAISE_SEQUENCE, "load"), protocol::NO_HANDLER) << "no URI";
}

// The rows here and the table's are the same: each row the double is checked against is
// one of the table's, and each of the table's named rows is checked here
// (navigate-to-string by its own case above).
TEST(EventsTable, HasTheRowsTheDoubleIsCheckedAgainst) {
  const auto lines = read_lines(TAVELMIR_EVENTS_TABLE);
  ASSERT_FALSE(lines.empty()) << "cannot read " << TAVELMIR_EVENTS_TABLE;
  std::vector<std::string> table;
  for (const auto& line : lines) {
    // A named row: "| `name` |" or "| `name`, `other` |".
    if (!line.starts_with("| `")) continue;
    const std::string cell = line.substr(2, line.find(" |", 2) - 2);
    for (std::size_t at = cell.find('`'); at != std::string::npos;) {
      const std::size_t end = cell.find('`', at + 1);
      if (end == std::string::npos) break;
      table.push_back(cell.substr(at + 1, end - at - 1));
      at = cell.find('`', end + 1);
    }
  }
  std::vector<std::string> checked = {"navigate-to-string"};
  for (const Row& row : rows()) checked.push_back(row.name);
  std::sort(table.begin(), table.end());
  std::sort(checked.begin(), checked.end());
  EXPECT_EQ(table, checked);
}

}  // namespace
}  // namespace tavelmir::test
