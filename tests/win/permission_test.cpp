// Permission requests raised in the running program through the WebView2 loader double:
// the state the shell set, the task dialog it asked in (answered from here as a user
// would), and the answers it kept beside the window state in the roaming application-data
// folder (and moved there from the web view's profile folder, where older shells kept them).
#include <windows.h>
// The shell headers after windows.h.
#include <knownfolders.h>
#include <objbase.h>
#include <oleacc.h>
#include <shlobj.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "shell_fixture.h"
#include "util/handles_win.h"
#include "util/text_win.h"

namespace tavelmir::test {
namespace {

namespace protocol = webview2_double;

// COREWEBVIEW2_PERMISSION_KIND values, as the double takes them.
constexpr int UNKNOWN_KIND = 0;
constexpr int MICROPHONE = 1;
constexpr int CAMERA = 2;
constexpr int GEOLOCATION = 3;
constexpr int NOTIFICATIONS = 4;
constexpr int OTHER_SENSORS = 5;
constexpr int CLIPBOARD_READ = 6;
constexpr int LOCAL_FONTS = 10;
constexpr int FUTURE_KIND = 99;
// COREWEBVIEW2_PERMISSION_STATE values.
constexpr LRESULT ALLOW = 1;
constexpr LRESULT DENY = 2;

constexpr auto DIALOG_TIMEOUT = 20s;

std::filesystem::path permissions_file_in(REFKNOWNFOLDERID known) {
  util::CoTaskMemory<wchar_t> folder;
  if (FAILED(SHGetKnownFolderPath(known, 0, nullptr, folder.put())) || !folder) return {};
  return std::filesystem::path(folder.get()) / "app.tavelmir.desktop" / "permissions.json";
}

// Beside the window state.
std::filesystem::path permissions_file() { return permissions_file_in(FOLDERID_RoamingAppData); }
// In the web view's profile folder, where older shells kept it.
std::filesystem::path profile_permissions_file() {
  return permissions_file_in(FOLDERID_LocalAppData);
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::wstring text_of(HWND window) {
  wchar_t text[512] = {};
  DWORD_PTR length = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text),
                      SMTO_ABORTIFHUNG, 5000, &length);
  return text;
}

// Every child window's text, and the button with the given label.
struct DialogParts {
  std::vector<std::wstring> texts;
  HWND yes = nullptr;
  HWND no = nullptr;
};

DialogParts parts_of(HWND dialog) {
  DialogParts parts;
  EnumChildWindows(
      dialog,
      [](HWND child, LPARAM data) -> BOOL {
        auto* found = reinterpret_cast<DialogParts*>(data);
        const std::wstring text = text_of(child);
        found->texts.push_back(text);
        wchar_t name[64] = {};
        GetClassNameW(child, name, static_cast<int>(std::size(name)));
        if (_wcsicmp(name, L"Button") == 0 && text == L"Allow") found->yes = child;
        if (_wcsicmp(name, L"Button") == 0 && text == L"Don't allow") found->no = child;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&parts));
  return parts;
}

// What a screen reader learns of a window through MSAA (the Microsoft Active Accessibility
// proxy Windows keeps for every window): its name, and its state bits.
struct AccessibleView {
  std::wstring name;
  LONG state = 0;
};

std::optional<AccessibleView> accessible_view(HWND window, LONG object = OBJID_CLIENT) {
  IAccessible* raw = nullptr;
  // __uuidof, not IID_IAccessible: the import library hands that one out as a thunk.
  const HRESULT got = AccessibleObjectFromWindow(
      window, static_cast<DWORD>(object), __uuidof(IAccessible), reinterpret_cast<void**>(&raw));
  if (FAILED(got) || raw == nullptr) {
    ADD_FAILURE() << "AccessibleObjectFromWindow: 0x" << std::hex << got;
    return std::nullopt;
  }
  AccessibleView view;
  VARIANT self{};
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  if (SUCCEEDED(raw->get_accName(self, &name)) && name != nullptr) {
    view.name = name;
    SysFreeString(name);
  }
  VARIANT state{};
  if (SUCCEEDED(raw->get_accState(self, &state)) && state.vt == VT_I4) view.state = state.lVal;
  raw->Release();
  return view;
}

class PermissionRequests : public ShellTest {
 protected:
  void SetUp() override { forget_answers(); }
  void TearDown() override {
    shell_.reset();
    forget_answers();
  }

  static void forget_answers() {
    std::error_code ignored;
    std::filesystem::remove(permissions_file(), ignored);
    std::filesystem::remove(profile_permissions_file(), ignored);
  }

  // The same program again, after the running one has ended.
  void relaunch() {
    shell_.reset();
    auto started = ShellProcess::start(folder_.path() / "tavelmir-desktop.exe",
                                       {{protocol::LOG_VARIABLE, log_.wstring()}});
    ASSERT_TRUE(started.has_value());
    shell_.emplace(std::move(*started));
    // Its web view is there, with its handlers, once it loads the start page again.
    const std::string line = "navigate " + start_url();
    ASSERT_TRUE(eventually([&] { return std::ranges::count(read_lines(log_), line) == 2; },
                           STARTUP_TIMEOUT));
    control_ = wait_for_double(shell_->id(), STARTUP_TIMEOUT);
    ASSERT_NE(control_, nullptr);
    window_ = wait_for_window(shell_->id(), L"Tavelmir", STARTUP_TIMEOUT);
    ASSERT_NE(window_, nullptr);
  }

  // A getDisplayMedia call from a frame whose document is `frame` (NO_SOURCE_FRAME: the
  // runtime names no frame).
  LRESULT capture(const std::string& frame) {
    return send_to_double(control_, protocol::RAISE_SCREEN_CAPTURE_STARTING, frame);
  }

  // The double's record of the settled screen capture requests raised with `frame`.
  std::vector<std::string> captured(const std::string& frame) const {
    const std::string prefix = std::string(protocol::LOG_SCREEN_CAPTURE_STARTING) + frame + " ";
    std::vector<std::string> found;
    for (const auto& line : read_lines(log_)) {
      if (line.starts_with(prefix)) found.push_back(line.substr(prefix.size()));
    }
    return found;
  }

  LRESULT request(int kind, const std::string& uri) {
    return send_to_double(control_, protocol::RAISE_PERMISSION_REQUESTED,
                          std::to_string(kind) + " " + uri);
  }

  // The double's record of the settled requests of this kind from this URI.
  std::vector<std::string> settled(int kind, const std::string& uri) const {
    const std::string prefix =
        std::string(protocol::LOG_PERMISSION_REQUESTED) + std::to_string(kind) + " " + uri + " ";
    std::vector<std::string> found;
    for (const auto& line : read_lines(log_)) {
      if (line.starts_with(prefix)) found.push_back(line.substr(prefix.size()));
    }
    return found;
  }

  // The task dialog owned by the main window, once it is there.
  HWND wait_for_question(std::chrono::milliseconds timeout = DIALOG_TIMEOUT) const {
    HWND found = nullptr;
    eventually(
        [&] {
          for (HWND dialog : visible_windows_of_class(shell_->id(), L"#32770")) {
            if (GetWindow(dialog, GW_OWNER) == window_) found = dialog;
          }
          return found != nullptr;
        },
        timeout);
    return found;
  }

  bool question_gone(HWND dialog) const {
    return eventually([&] { return !IsWindow(dialog); }, DIALOG_TIMEOUT);
  }
};

// Decided without the user: the state is set before the handlers return and no dialog
// opens. Kinds the shell does not name, geolocation, and every other origin are denied.
struct DecidedCase {
  const char* name;
  int kind;
  std::string uri;
};

TEST_F(PermissionRequests, AreDeniedWithoutADialogOutsideTheServiceOrForKindsNotAsked) {
  const std::string host(build::SERVICE_HOST);
  const std::vector<DecidedCase> cases{
      {"ServiceGeolocation", GEOLOCATION, service("/map")},
      {"ServiceUnknownKind", UNKNOWN_KIND, service("/")},
      {"ServiceSensors", OTHER_SENSORS, service("/")},
      {"ServiceLocalFonts", LOCAL_FONTS, service("/")},
      {"ServiceKindOfANewerRuntime", FUTURE_KIND, service("/")},
      {"OtherOriginNotifications", NOTIFICATIONS, "https://evil.example/"},
      {"OtherOriginCamera", CAMERA, "https://evil.example/call"},
      {"OtherOriginMicrophone", MICROPHONE, "https://evil.example/call"},
      {"OtherOriginClipboard", CLIPBOARD_READ, "https://evil.example/"},
      {"ServiceSubdomainCamera", CAMERA, "https://help." + host + "/"},
      {"ServiceHostOverHttp", NOTIFICATIONS, "http://" + host + "/"},
      {"ServiceHostOnAnotherPort", MICROPHONE, "https://" + host + ":8443/"},
      {"LookAlikeUserInfo", CAMERA, "https://" + host + "@evil.example/"},
      {"GoogleSignIn", NOTIFICATIONS, "https://" + std::string(build::GOOGLE_SIGNIN_HOST) + "/"},
      {"OpaqueDataDocument", CAMERA, "data:text/html,<p>hi"},
      {"AboutBlank", NOTIFICATIONS, "about:blank"},
      {"NoUrlAtAll", CAMERA, "not a url"},
  };
  ASSERT_NO_FATAL_FAILURE(start_shell());
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(request(row.kind, row.uri), DENY);
    EXPECT_EQ(settled(row.kind, row.uri),
              std::vector<std::string>{"state=2 handled=1 saves-in-profile=0 deferral=completed"});
  }
  EXPECT_EQ(wait_for_question(1s), nullptr) << "a dialog opened";
  EXPECT_FALSE(std::filesystem::exists(permissions_file()));
}

// How the user answers the dialog, the state the request gets, and what is kept.
struct AnswerCase {
  const char* name;
  std::function<void(HWND dialog, const DialogParts& parts)> answer;
  LRESULT state;
  const char* kept;  // the camera's entry in the file; null: no file
};

class UserAnswers : public PermissionRequests, public testing::WithParamInterface<AnswerCase> {};

TEST_P(UserAnswers, SetTheStateAndAreKeptForTheNextRequest) {
  ASSERT_NO_FATAL_FAILURE(start_shell());
  const std::string page = service("/call/7");
  EXPECT_EQ(request(CAMERA, page), protocol::PERMISSION_DEFERRED);
  const HWND dialog = wait_for_question();
  ASSERT_NE(dialog, nullptr) << "no dialog owned by the window";
  EXPECT_EQ(text_of(dialog), L"Tavelmir");
  const DialogParts parts = parts_of(dialog);
  const auto shows = [&](std::wstring_view text) {
    return std::ranges::any_of(parts.texts,
                               [&](const std::wstring& t) { return t.find(text) != t.npos; });
  };
  EXPECT_TRUE(shows(L"Tavelmir wants to use your camera"));
  EXPECT_TRUE(shows(L"To be asked again, delete the file " + permissions_file().wstring()));
  ASSERT_NE(parts.yes, nullptr);
  ASSERT_NE(parts.no, nullptr);
  EXPECT_TRUE(IsWindowEnabled(window_) == FALSE) << "the window is not blocked by its dialog";
  EXPECT_TRUE(settled(CAMERA, page).empty()) << "settled before the user answered";

  GetParam().answer(dialog, parts);
  ASSERT_TRUE(question_gone(dialog));
  const std::string expected = "state=" + std::to_string(GetParam().state) +
                               " handled=1 saves-in-profile=0 deferral=completed";
  ASSERT_TRUE(eventually([&] { return !settled(CAMERA, page).empty(); }, DIALOG_TIMEOUT));
  EXPECT_EQ(settled(CAMERA, page), std::vector<std::string>{expected});

  const std::string file = read_file(permissions_file());
  if (GetParam().kept != nullptr) {
    EXPECT_NE(file.find(GetParam().kept), std::string::npos) << file;
  } else {
    EXPECT_EQ(file.find("camera"), std::string::npos) << file;
  }
  // Asked once: the next request of the kind is decided at once, the same way.
  EXPECT_EQ(request(CAMERA, service("/call/8")), GetParam().state);
  EXPECT_EQ(wait_for_question(1s), nullptr) << "asked again";
  EXPECT_TRUE(eventually([&] { return IsWindowEnabled(window_) != FALSE; }, DIALOG_TIMEOUT));
}

void click(HWND button) {
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
}

// A key press as the dialog's keyboard focus receives it.
void press_key(HWND dialog, WPARAM key) {
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  const DWORD thread = GetWindowThreadProcessId(dialog, nullptr);
  HWND target = GetGUIThreadInfo(thread, &info) && info.hwndFocus ? info.hwndFocus : dialog;
  PostMessageW(target, WM_KEYDOWN, key, 1);
  PostMessageW(target, WM_KEYUP, key, 0xC0000001);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UserAnswers,
    testing::Values(
        AnswerCase{"Allow", [](HWND, const DialogParts& parts) { click(parts.yes); }, ALLOW,
                   "\"camera\": \"allow\""},
        AnswerCase{"DontAllow", [](HWND, const DialogParts& parts) { click(parts.no); }, DENY,
                   "\"camera\": \"deny\""},
        // Enter takes the default button, which must not grant anything.
        AnswerCase{"Enter", [](HWND dialog, const DialogParts&) { press_key(dialog, VK_RETURN); },
                   DENY, "\"camera\": \"deny\""},
        // Closed without an answer: denied for this run, nothing kept.
        AnswerCase{"Escape", [](HWND dialog, const DialogParts&) { press_key(dialog, VK_ESCAPE); },
                   DENY, nullptr},
        AnswerCase{"CloseBox",
                   [](HWND dialog, const DialogParts&) { PostMessageW(dialog, WM_CLOSE, 0, 0); },
                   DENY, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PermissionRequests, AWindowClosedWhileAskingDeniesAndTheProgramEnds) {
  ASSERT_NO_FATAL_FAILURE(start_shell());
  const std::string page = service("/call/9");
  EXPECT_EQ(request(MICROPHONE, page), protocol::PERMISSION_DEFERRED);
  const HWND dialog = wait_for_question();
  ASSERT_NE(dialog, nullptr);
  // As the session or another part of the program would close it: the dialog goes with it.
  PostMessageW(window_, WM_CLOSE, 0, 0);
  EXPECT_TRUE(question_gone(dialog));
  ASSERT_TRUE(eventually([&] { return !settled(MICROPHONE, page).empty(); }, DIALOG_TIMEOUT));
  EXPECT_EQ(settled(MICROPHONE, page),
            std::vector<std::string>{"state=2 handled=1 saves-in-profile=0 deferral=completed"});
  EXPECT_EQ(shell_->wait_for_exit(STARTUP_TIMEOUT), std::optional<DWORD>(0));
  const std::string file = read_file(permissions_file());
  EXPECT_EQ(file.find("microphone"), std::string::npos) << file;
}

TEST_F(PermissionRequests, AnAnswerKeptByOneRunDecidesInTheNext) {
  ASSERT_NO_FATAL_FAILURE(start_shell());
  EXPECT_EQ(request(NOTIFICATIONS, service("/")), protocol::PERMISSION_DEFERRED);
  const HWND dialog = wait_for_question();
  ASSERT_NE(dialog, nullptr);
  const DialogParts parts = parts_of(dialog);
  ASSERT_NE(parts.yes, nullptr);
  click(parts.yes);
  ASSERT_TRUE(
      eventually([&] { return !settled(NOTIFICATIONS, service("/")).empty(); }, DIALOG_TIMEOUT));
  ASSERT_NO_FATAL_FAILURE(relaunch());
  EXPECT_EQ(request(NOTIFICATIONS, service("/inbox")), ALLOW);
  EXPECT_EQ(wait_for_question(1s), nullptr) << "asked again";
  // The other kinds are still the user's to answer.
  EXPECT_EQ(request(CLIPBOARD_READ, service("/inbox")), protocol::PERMISSION_DEFERRED);
  EXPECT_NE(wait_for_question(), nullptr);
}

TEST_F(PermissionRequests, AnswersKeptInTheProfileFolderMoveBesideTheWindowState) {
  const std::string kept = R"({"version": 1, "origin": ")" + std::string(build::SERVICE_ORIGIN) +
                           R"(", "answers": {"notifications": "allow"}})";
  std::filesystem::create_directories(profile_permissions_file().parent_path());
  { std::ofstream(profile_permissions_file(), std::ios::binary) << kept; }
  ASSERT_NO_FATAL_FAILURE(start_shell());
  EXPECT_EQ(request(NOTIFICATIONS, service("/")), ALLOW);
  EXPECT_EQ(wait_for_question(1s), nullptr) << "the kept answer was lost";
  EXPECT_EQ(read_file(permissions_file()), kept);
  EXPECT_FALSE(std::filesystem::exists(profile_permissions_file()));

  // A new answer goes beside the window state, never into the profile folder.
  EXPECT_EQ(request(CAMERA, service("/")), protocol::PERMISSION_DEFERRED);
  const HWND dialog = wait_for_question();
  ASSERT_NE(dialog, nullptr);
  const DialogParts parts = parts_of(dialog);
  ASSERT_NE(parts.no, nullptr);
  click(parts.no);
  ASSERT_TRUE(eventually([&] { return !settled(CAMERA, service("/")).empty(); }, DIALOG_TIMEOUT));
  EXPECT_NE(read_file(permissions_file()).find(R"("camera": "deny")"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(profile_permissions_file()));
}

// A runtime without Handled and SavesInProfile: the shell answers all the same.
TEST_F(PermissionRequests, AreAnsweredByARuntimeWithTheFirstArgumentsOnly) {
  ASSERT_NO_FATAL_FAILURE(start_shell({{protocol::FIRST_PERMISSION_ARGS_ONLY_VARIABLE, L"1"}}));
  EXPECT_EQ(request(GEOLOCATION, service("/")), DENY);
  EXPECT_EQ(request(CAMERA, service("/")), protocol::PERMISSION_DEFERRED);
  const HWND dialog = wait_for_question();
  ASSERT_NE(dialog, nullptr);
  const DialogParts parts = parts_of(dialog);
  ASSERT_NE(parts.yes, nullptr);
  click(parts.yes);
  ASSERT_TRUE(eventually([&] { return !settled(CAMERA, service("/")).empty(); }, DIALOG_TIMEOUT));
  EXPECT_EQ(settled(CAMERA, service("/")),
            std::vector<std::string>{"state=1 handled=0 saves-in-profile=1 deferral=completed"});
}

// getDisplayMedia from anything but the service's own documents: cancelled before the
// handlers return, so WebView2's picker never opens, and no dialog. A frame whose URI is
// empty is denied, not taken for the (service) main document it sits in.
TEST_F(PermissionRequests, ScreenCaptureOutsideTheServiceIsCancelledWithoutADialog) {
  const std::string host(build::SERVICE_HOST);
  const std::vector<std::pair<const char*, std::string>> frames{
      {"OtherOriginFrame", "https://evil.example/embed"},
      {"ServiceSubdomainFrame", "https://help." + host + "/share"},
      {"ServiceHostOverHttp", "http://" + host + "/"},
      {"GoogleSignIn", "https://" + std::string(build::GOOGLE_SIGNIN_HOST) + "/"},
      {"AboutBlankFrame", "about:blank"},
      {"DataFrame", "data:text/html,<p>hi"},
      {"FrameWithoutUri", ""},
  };
  ASSERT_NO_FATAL_FAILURE(start_shell());
  for (const auto& [name, frame] : frames) {
    SCOPED_TRACE(name);
    EXPECT_EQ(capture(frame), 1) << "not cancelled";
    EXPECT_EQ(captured(frame), std::vector<std::string>{"cancel=1 handled=1 deferral=completed"});
  }
  EXPECT_EQ(wait_for_question(1s), nullptr) << "a dialog opened";
  EXPECT_FALSE(std::filesystem::exists(permissions_file()));
}

// The service's getDisplayMedia: asked once in the shell's dialog, the answer kept and
// used for the service's later requests, also those whose arguments name no frame (the
// main document, which is the service's start page here).
struct CaptureAnswerCase {
  const char* name;
  bool allow;
  LRESULT cancelled;
  const char* kept;
};

class ScreenCaptureAnswers : public PermissionRequests,
                             public testing::WithParamInterface<CaptureAnswerCase> {};

TEST_P(ScreenCaptureAnswers, DecideTheCaptureAndAreKept) {
  ASSERT_NO_FATAL_FAILURE(start_shell());
  const std::string page = service("/meeting/3");
  EXPECT_EQ(capture(page), protocol::PERMISSION_DEFERRED);
  const HWND dialog = wait_for_question();
  ASSERT_NE(dialog, nullptr) << "no dialog owned by the window";
  const DialogParts parts = parts_of(dialog);
  EXPECT_TRUE(std::ranges::any_of(parts.texts, [](const std::wstring& text) {
    return text.find(L"Tavelmir wants to share your screen") != std::wstring::npos;
  }));
  ASSERT_NE(parts.yes, nullptr);
  ASSERT_NE(parts.no, nullptr);
  EXPECT_TRUE(captured(page).empty()) << "settled before the user answered";

  click(GetParam().allow ? parts.yes : parts.no);
  ASSERT_TRUE(question_gone(dialog));
  ASSERT_TRUE(eventually([&] { return !captured(page).empty(); }, DIALOG_TIMEOUT));
  EXPECT_EQ(captured(page),
            std::vector<std::string>{"cancel=" + std::to_string(GetParam().cancelled) +
                                     " handled=1 deferral=completed"});
  const std::string file = read_file(permissions_file());
  EXPECT_NE(file.find(GetParam().kept), std::string::npos) << file;

  // Asked once: later requests are decided at once, the same way.
  EXPECT_EQ(capture(service("/meeting/4")), GetParam().cancelled);
  EXPECT_EQ(capture(protocol::NO_SOURCE_FRAME), GetParam().cancelled);
  EXPECT_EQ(wait_for_question(1s), nullptr) << "asked again";
  // Another origin's frame still gets nothing, whatever the service was allowed.
  EXPECT_EQ(capture("https://evil.example/embed"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenCaptureAnswers,
    testing::Values(CaptureAnswerCase{"Allow", true, 0, "\"screen-capture\": \"allow\""},
                    CaptureAnswerCase{"DontAllow", false, 1, "\"screen-capture\": \"deny\""}),
    [](const auto& info) { return std::string(info.param.name); });

// A runtime without ScreenCaptureStarting: nothing listens for it (WebView2's own picker
// decides there), and the rest of the permission handling works as before.
TEST_F(PermissionRequests, ARuntimeWithoutScreenCaptureStartingKeepsItsOwnPicker) {
  ASSERT_NO_FATAL_FAILURE(
      start_shell({{protocol::WITHOUT_SCREEN_CAPTURE_STARTING_VARIABLE, L"1"}}));
  EXPECT_EQ(capture(service("/meeting/5")), protocol::NO_PERMISSION_HANDLER);
  EXPECT_EQ(std::ranges::count(read_lines(log_), "add_ScreenCaptureStarting"), 0);
  EXPECT_EQ(request(GEOLOCATION, service("/")), DENY);
  EXPECT_EQ(request(MICROPHONE, service("/")), protocol::PERMISSION_DEFERRED);
  EXPECT_NE(wait_for_question(), nullptr);
}

// What reaches WebView2 besides the requests' answers: no browser switch and no setting
// that would grant a permission the shell denies (media, notifications, sensors, origins
// treated as secure). Each switch and setting the shell gives is listed here, so that a
// new one is looked at before it goes in.
TEST_F(PermissionRequests, NoSwitchOrSettingGrantsAnythingBehindTheShellsBack) {
  ASSERT_NO_FATAL_FAILURE(start_shell());
  const std::vector<std::string> lines = read_lines(log_);
  const auto environment = std::ranges::find_if(
      lines, [](const std::string& line) { return line.starts_with(protocol::LOG_ENVIRONMENT); });
  ASSERT_NE(environment, lines.end());
  const std::size_t from = environment->find(" arguments=");
  const std::size_t to = environment->find(" language=");
  ASSERT_TRUE(from != std::string::npos && to != std::string::npos) << *environment;
  std::istringstream arguments(environment->substr(from + 11, to - from - 11));
  for (std::string argument; arguments >> argument;) {
    EXPECT_EQ(argument, "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection");
  }
  const std::vector<std::string> known{"IsScriptEnabled", "AreDevToolsEnabled",
                                       "IsZoomControlEnabled", "AreBrowserAcceleratorKeysEnabled"};
  int settings = 0;
  for (const auto& line : lines) {
    if (!line.starts_with("setting ")) continue;
    ++settings;
    const std::string name = line.substr(8, line.find('=') - 8);
    EXPECT_NE(std::ranges::find(known, name), known.end()) << line;
  }
  EXPECT_GT(settings, 0) << "no setting recorded: the check above saw nothing";
}

TEST_F(PermissionRequests, TheQuestionNamesItselfAndItsButtonsToAssistiveTechnology) {
  ASSERT_HRESULT_SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  ASSERT_NO_FATAL_FAILURE(start_shell());
  const auto window = accessible_view(window_);
  ASSERT_TRUE(window.has_value()) << "the main window has no accessible object";
  EXPECT_EQ(window->name, L"Tavelmir");

  EXPECT_EQ(request(CAMERA, service("/call/9")), protocol::PERMISSION_DEFERRED);
  const HWND dialog = wait_for_question();
  ASSERT_NE(dialog, nullptr);
  const auto question = accessible_view(dialog);
  ASSERT_TRUE(question.has_value()) << "the question has no accessible object";
  EXPECT_EQ(question->name, L"Tavelmir") << "the question's title";
  const DialogParts parts = parts_of(dialog);
  ASSERT_NE(parts.yes, nullptr);
  ASSERT_NE(parts.no, nullptr);
  for (const auto& [button, label] : {std::pair{parts.yes, L"Allow"}, {parts.no, L"Don't allow"}}) {
    const auto view = accessible_view(button, OBJID_CLIENT);
    ASSERT_TRUE(view.has_value()) << "no accessible object for " << util::to_utf8(label);
    EXPECT_EQ(view->name, label);
    EXPECT_EQ(view->state & STATE_SYSTEM_UNAVAILABLE, 0) << util::to_utf8(label);
  }
  // "Don't allow" is the dialog's default button: Enter says no.
  const LRESULT default_id = SendMessageW(dialog, DM_GETDEFID, 0, 0);
  ASSERT_EQ(HIWORD(default_id), DC_HASDEFID);
  EXPECT_EQ(GetDlgItem(dialog, LOWORD(default_id)), parts.no);
  const auto no = accessible_view(parts.no, OBJID_CLIENT);
  ASSERT_TRUE(no.has_value());
  EXPECT_NE(no->state & (STATE_SYSTEM_DEFAULT | STATE_SYSTEM_FOCUSED), 0)
      << "neither the default nor the focused button";
  CoUninitialize();
}

}  // namespace
}  // namespace tavelmir::test
