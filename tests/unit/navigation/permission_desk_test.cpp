// The permission desk on the headless back end: which requests open a dialog, what the
// page is told, and what is kept in the answers' file across starts.
#include "navigation/permission_desk.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "config/build_app_context.h"
#include "support/headless_app.h"
#include "support/temporary_folder.h"

namespace tavelmir::testing {
namespace {

using navigation::PermissionDesk;
using platform::PermissionKind;
using platform::PermissionRequest;
using platform::QuestionAnswer;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The desk is built with this origin and the requests are matched against it. The file texts below
// spell the same origin out again, so a change here has to be made there too, or their answers
// would count as another origin's.
constexpr std::string_view SERVICE = "https://tavelmir.example";

// Reads to the end in binary mode, so the text compares byte for byte. A file that cannot be
// opened gives an empty string, just as an empty file does; tests that need to know that no file
// was written check for its existence instead.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces whatever the file held. The folder must be there already, because a stream creates
// none. The stream is a temporary that closes at the end of the statement, so the text can be read
// back from the next line on.
void write_file(const std::filesystem::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Keeps the order of the open questions, so one ElementsAre on the result checks the wording and
// also how many dialogs are open.
std::vector<std::string> texts_of(const std::vector<platform::Question>& questions) {
  std::vector<std::string> texts;
  for (const auto& question : questions) texts.push_back(question.text);
  return texts;
}

// One window whose permission requests go to a desk keeping its answers in a fresh folder.
// The test's thread is the loop thread.
struct PermissionDeskFixture : ::testing::Test {
  // Members are initialised in the order they are declared: `world` is taken from `setup`, and
  // `file` is built from `folder`, so each pair must keep its order.
  HeadlessSetup setup;
  std::shared_ptr<platform::headless::HeadlessWorld> world = setup.world;
  TemporaryFolder folder;
  // The desk gets this path in start(), so a test that needs another place changes it before that
  // call.
  std::filesystem::path file = folder.path() / "permissions.json";
  std::optional<platform::App> app;
  std::shared_ptr<PermissionDesk> desk;

  // The app is built once for each test, and each later start() reuses it. The back end is moved
  // out of `setup` here; the tests drive it through `world` from then on. A failed ASSERT in SetUp
  // keeps the test body from running.
  void SetUp() override {
    platform::AppBuilder builder(std::move(setup.backend));
    auto built = app_of(std::move(builder).build(config::build_app_context().value()));
    ASSERT_TRUE(built);
    app = *built;
  }

  // A new start: the desk reads the file again and a new window gets its answers.
  void start() {
    // The new window takes the label "main" again, so the earlier one is closed first, and the
    // work its closing posted runs before the next desk is made. On the first call there is no
    // such window and nothing is closed.
    if (auto main = app->get_window("main")) world->user_close("main");
    world->run_posted();
    // What an earlier desk held only in memory, such as a dismissal, is gone with this line; the
    // answers' file is the one thing that carries over.
    desk = std::make_shared<PermissionDesk>(std::string(SERVICE), "Tavelmir", file);
    auto builder = app->window_builder(declaration("main"));
    ASSERT_TRUE(builder);
    // The handler holds its own share of the desk, so a window keeps talking to the desk it was
    // built with even after a later start() has replaced the member. The notification answers are
    // handed over while the window is being built, before a page can ask.
    builder->on_permission(
        [desk = desk](const platform::Window& window, const PermissionRequest& request,
                      platform::PermissionReply reply) {
          desk->handle(window, request, std::move(reply));
        },
        desk->notification_permissions());
    ASSERT_TRUE(builder->build());
  }

  // The page's request; the optional holds the reply once it has come.
  // `origin`: none when the engine does not say who asks.
  std::shared_ptr<std::optional<bool>> request(std::optional<std::string_view> origin,
                                               std::vector<PermissionKind> kinds) {
    // The callback shares this slot, so the reply has somewhere to go even when the test drops the
    // result. An empty optional equals neither true nor false, so a check for false also fails
    // when no reply has come.
    auto reply = std::make_shared<std::optional<bool>>();
    std::optional<std::string> asker;
    if (origin) asker = std::string(*origin);
    EXPECT_TRUE(world->page_requests_permission(
        "main", PermissionRequest{std::move(asker), std::move(kinds)},
        [reply](bool granted) { *reply = granted; }));
    // Once this has run, a request that needs no dialog should have its reply and another its open
    // question, so tests check right after the call.
    world->run_posted();
    return reply;
  }

  std::vector<std::string> questions() const { return texts_of(world->open_questions("main")); }
};

// A row with a `question` must also name the `user` answer, since the test reads it whenever a
// question is expected. Rows without a question expect the reply at once.
struct Case {
  std::string_view name;
  std::optional<std::string_view> file;  // the answers' file at start
  std::optional<std::string_view> origin;
  std::vector<PermissionKind> kinds;
  std::optional<std::string_view> question;  // the dialog expected, if any
  std::optional<QuestionAnswer> user;        // the user's answer to it
  bool granted;
};

// Screen capture and clipboard reading are left out, so a row can mix a kept kind with one still
// to be asked. As a string_view it can be cut short: its first 60 characters end before "answers"
// begins, which leaves the braces open for the truncated row.
const std::string_view ALLOWED_FILE =
    R"({"version": 1, "origin": "https://tavelmir.example",
        "answers": {"notifications": "allow", "camera": "allow", "microphone": "deny"}})";

// Holds one allow for the service and nothing else. The test for unknown askers compares the file
// with this text byte for byte, so a rewrite that only changed the spacing would show as well.
const std::string_view CLIPBOARD_ALLOWED_FILE =
    R"({"version": 1, "origin": "https://tavelmir.example",
        "answers": {"clipboard-read": "allow"}})";

TEST_F(PermissionDeskFixture, DecidesAsksAndTellsThePage) {
  // With ALLOWED_FILE, camera (allow) with microphone (deny) is refused without a dialog, while
  // camera with screen capture (not kept) asks about the screen alone, and Yes then grants both.
  // In the damaged row the answer is the JSON value true rather than a word such as "allow", so
  // nothing counts as kept.
  const Case cases[] = {
      {"first request: the user allows",
       std::nullopt,
       SERVICE,
       {PermissionKind::Notifications},
       "Tavelmir wants to show you notifications",
       QuestionAnswer::Yes,
       true},
      {"first request: the user does not allow",
       std::nullopt,
       SERVICE,
       {PermissionKind::Microphone},
       "Tavelmir wants to use your microphone",
       QuestionAnswer::No,
       false},
      {"a dismissed dialog denies",
       std::nullopt,
       SERVICE,
       {PermissionKind::ClipboardRead},
       "Tavelmir wants to read your clipboard",
       QuestionAnswer::Dismissed,
       false},
      {"camera with microphone: one dialog",
       std::nullopt,
       SERVICE,
       {PermissionKind::Camera, PermissionKind::Microphone},
       "Tavelmir wants to use your camera and microphone",
       QuestionAnswer::Yes,
       true},
      {"kept allow: no dialog",
       ALLOWED_FILE,
       SERVICE,
       {PermissionKind::Notifications},
       std::nullopt,
       std::nullopt,
       true},
      {"kept deny: no dialog",
       ALLOWED_FILE,
       SERVICE,
       {PermissionKind::Microphone},
       std::nullopt,
       std::nullopt,
       false},
      {"one kind kept denied denies the pair at once",
       ALLOWED_FILE,
       SERVICE,
       {PermissionKind::Camera, PermissionKind::Microphone},
       std::nullopt,
       std::nullopt,
       false},
      {"only the kind not kept is asked",
       ALLOWED_FILE,
       SERVICE,
       {PermissionKind::Camera, PermissionKind::ScreenCapture},
       "Tavelmir wants to share your screen",
       QuestionAnswer::Yes,
       true},
      {"device names once a camera is allowed",
       ALLOWED_FILE,
       SERVICE,
       {PermissionKind::DeviceInfo},
       std::nullopt,
       std::nullopt,
       true},
      {"device names before any answer",
       std::nullopt,
       SERVICE,
       {PermissionKind::DeviceInfo},
       std::nullopt,
       std::nullopt,
       false},
      {"geolocation",
       std::nullopt,
       SERVICE,
       {PermissionKind::Geolocation},
       std::nullopt,
       std::nullopt,
       false},
      {"a kind the shell does not know",
       std::nullopt,
       SERVICE,
       {PermissionKind::Other},
       std::nullopt,
       std::nullopt,
       false},
      {"another origin, even with the service's answer kept",
       ALLOWED_FILE,
       "https://ads.example",
       {PermissionKind::Notifications},
       std::nullopt,
       std::nullopt,
       false},
      {"an opaque origin",
       std::nullopt,
       "null",
       {PermissionKind::Camera},
       std::nullopt,
       std::nullopt,
       false},
      {"a request for nothing", std::nullopt, SERVICE, {}, std::nullopt, std::nullopt, false},
      {"an unknown asker is asked though the service's answer is kept",
       CLIPBOARD_ALLOWED_FILE,
       std::nullopt,
       {PermissionKind::ClipboardRead},
       "A page in this window wants to read your clipboard",
       QuestionAnswer::No,
       false},
      {"an unknown asker allowed by the user",
       std::nullopt,
       std::nullopt,
       {PermissionKind::ClipboardRead},
       "A page in this window wants to read your clipboard",
       QuestionAnswer::Yes,
       true},
      {"an unknown asker never gets the device names",
       ALLOWED_FILE,
       std::nullopt,
       {PermissionKind::DeviceInfo},
       std::nullopt,
       std::nullopt,
       false},
      {"a damaged file asks again",
       R"({"version": 1, "origin": "https://tavelmir.example",
        "answers": {"notifications": true}})",
       SERVICE,
       {PermissionKind::Notifications},
       "Tavelmir wants to show you notifications",
       QuestionAnswer::Yes,
       true},
      {"a truncated file asks again",
       ALLOWED_FILE.substr(0, 60),
       SERVICE,
       {PermissionKind::Notifications},
       "Tavelmir wants to show you notifications",
       QuestionAnswer::No,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one path, and an answer given in an earlier row may have been written there.
    // Without the removal a row for a first request could meet a kept answer and open no dialog.
    // The new text must be in place before start(), where the desk reads it.
    std::filesystem::remove(file);
    if (c.file) write_file(file, *c.file);
    start();

    auto reply = request(c.origin, c.kinds);

    // Matching exactly one text also shows that a request for two kinds opens a single dialog. The
    // reply has to be empty at that point, so a desk that granted first and asked afterwards would
    // fail here.
    if (c.question) {
      EXPECT_THAT(questions(), ElementsAre(std::string(*c.question)));
      EXPECT_EQ(*reply, std::nullopt) << "told before the user answered";
      ASSERT_TRUE(world->user_answers("main", *c.user));
      world->run_posted();
    } else {
      EXPECT_THAT(questions(), IsEmpty());
    }
    EXPECT_EQ(*reply, c.granted);
  }
}

TEST_F(PermissionDeskFixture, TheDialogSaysWhatItAsksAndHowToChangeItLater) {
  start();
  request(SERVICE, {PermissionKind::Camera});
  const auto open = world->open_questions("main");
  ASSERT_EQ(open.size(), 1U);
  EXPECT_EQ(open[0].title, "Tavelmir");
  EXPECT_EQ(open[0].yes_label, "Allow");
  EXPECT_EQ(open[0].no_label, "Don't allow");
  // The path comes as char8_t units, which cannot be compared with the detail's plain string.
  // Copying them one by one into a std::string keeps the same UTF-8 bytes.
  const std::u8string path = file.u8string();
  EXPECT_THAT(open[0].detail, ::testing::HasSubstr(std::string(path.begin(), path.end())));
}

// A frame of any site may be the asker: its answers are the user's for that request alone.
TEST_F(PermissionDeskFixture, AnUnknownAskerIsAskedEachTimeAndNothingOfItIsKept) {
  // The service's kept allow makes both kinds of mix-up visible: if it were used for the unknown
  // asker no dialog would open, and if the user's answer were kept the file's text would change.
  write_file(file, CLIPBOARD_ALLOWED_FILE);
  start();
  auto first = request(std::nullopt, {PermissionKind::ClipboardRead});
  const auto open = world->open_questions("main");
  ASSERT_EQ(open.size(), 1U);
  // The title is the app's, as on its window; what is asked names no one.
  EXPECT_EQ(open[0].title, "Tavelmir");
  // The title is left out of this loop because it carries the app's name for every asker; only the
  // question and its detail must stay free of it.
  for (const auto& text : {open[0].text, open[0].detail}) {
    EXPECT_THAT(text, ::testing::Not(::testing::HasSubstr("Tavelmir"))) << "names the service";
  }
  EXPECT_THAT(open[0].detail, ::testing::HasSubstr("this request only"));
  ASSERT_TRUE(world->user_answers("main", QuestionAnswer::Yes));
  EXPECT_EQ(*first, true);
  EXPECT_EQ(read_file(file), CLIPBOARD_ALLOWED_FILE) << "the answer was kept";

  // Asked again, and a dismissal does not stop the next question either.
  auto second = request(std::nullopt, {PermissionKind::ClipboardRead});
  EXPECT_THAT(questions(), ElementsAre("A page in this window wants to read your clipboard"));
  ASSERT_TRUE(world->user_answers("main", QuestionAnswer::Dismissed));
  EXPECT_EQ(*second, false);
  auto third = request(std::nullopt, {PermissionKind::ClipboardRead});
  EXPECT_THAT(questions(), ElementsAre("A page in this window wants to read your clipboard"));
  ASSERT_TRUE(world->user_answers("main", QuestionAnswer::No));
  EXPECT_EQ(*third, false);
  EXPECT_EQ(read_file(file), CLIPBOARD_ALLOWED_FILE) << "the answer was kept";

  // The service's own answer stands as it was.
  auto service = request(SERVICE, {PermissionKind::ClipboardRead});
  EXPECT_THAT(questions(), IsEmpty());
  EXPECT_EQ(*service, true);
}

// Both requests are for the same kind, so only the missing origin tells them apart. The second
// waits behind the open dialog, yet the Yes given to the service must not settle it: it gets its
// own dialog with the neutral wording and is then refused by its own No.
TEST_F(PermissionDeskFixture, AnUnknownAskerWaitingForTheDialogIsAskedOnItsOwn) {
  start();
  auto service = request(SERVICE, {PermissionKind::ClipboardRead});
  auto unknown = request(std::nullopt, {PermissionKind::ClipboardRead});
  EXPECT_THAT(questions(), ElementsAre("Tavelmir wants to read your clipboard"));
  ASSERT_TRUE(world->user_answers("main", QuestionAnswer::Yes));
  world->run_posted();
  EXPECT_EQ(*service, true);
  EXPECT_EQ(*unknown, std::nullopt) << "given the service's fresh answer";
  EXPECT_THAT(questions(), ElementsAre("A page in this window wants to read your clipboard"));
  ASSERT_TRUE(world->user_answers("main", QuestionAnswer::No));
  EXPECT_EQ(*unknown, false);
}

TEST_F(PermissionDeskFixture, EachAnswerIsKeptForTheNextStart) {
  for (const auto answer : {QuestionAnswer::Yes, QuestionAnswer::No}) {
    SCOPED_TRACE(answer == QuestionAnswer::Yes ? "allowed" : "not allowed");
    std::filesystem::remove(file);
    start();
    // The pair is asked in one dialog but kept as one answer for each kind. That is why the
    // request after the restart can name the microphone alone and still be settled without a
    // question.
    request(SERVICE, {PermissionKind::Camera, PermissionKind::Microphone});
    ASSERT_TRUE(world->user_answers("main", answer));

    start();  // the next start asks nothing and answers as the user did
    auto reply = request(SERVICE, {PermissionKind::Microphone});
    EXPECT_THAT(questions(), IsEmpty());
    EXPECT_EQ(*reply, answer == QuestionAnswer::Yes);
    // Parsing the file directly checks what was stored, apart from how the desk uses it. Both
    // kinds asked must hold the answer, and notifications, never asked here, must have no entry
    // rather than a deny.
    const auto kept = services::parse_permission_answers(read_file(file), SERVICE);
    ASSERT_TRUE(kept) << kept.error().message;
    const auto expected = answer == QuestionAnswer::Yes ? services::PermissionAnswer::Allow
                                                        : services::PermissionAnswer::Deny;
    EXPECT_EQ(kept->answer(PermissionKind::Camera), expected);
    EXPECT_EQ(kept->answer(PermissionKind::Microphone), expected);
    EXPECT_EQ(kept->answer(PermissionKind::Notifications), std::nullopt);
  }
}

TEST_F(PermissionDeskFixture, PagesKnowTheKeptNotificationAnswerFromTheStart) {
  // The expected pair lists the allowed origins first and the denied ones second; `{}` means that
  // neither list names anyone. In the last row the kept allow belongs to another origin, so it is
  // announced neither for the service nor for that origin.
  const std::pair<std::optional<std::string_view>, platform::NotificationPermissions> cases[] = {
      {std::nullopt, {}},
      {ALLOWED_FILE, {{std::string(SERVICE)}, {}}},
      {R"({"version": 1, "origin": "https://tavelmir.example",
           "answers": {"notifications": "deny"}})",
       {{}, {std::string(SERVICE)}}},
      {R"({"version": 1, "origin": "https://old.example", "answers": {"notifications": "allow"}})",
       {}},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text.value_or("no file"));
    std::filesystem::remove(file);
    if (text) write_file(file, *text);
    start();
    // No request is made before this check, so the value can only come from what was handed over
    // when the window was built.
    EXPECT_EQ(world->notification_permissions("main"), expected);
  }
}

// One dialog is open at a time for the window. The Yes for notifications settles `first` and also
// `again`, which waited for the same kind; `camera` stays unanswered and its question opens next.
// The stranger is refused while the first dialog is still open, since its origin already decides.
TEST_F(PermissionDeskFixture, RequestsWhileTheDialogIsOpenWaitForItsAnswer) {
  start();
  auto first = request(SERVICE, {PermissionKind::Notifications});
  auto again = request(SERVICE, {PermissionKind::Notifications});
  auto camera = request(SERVICE, {PermissionKind::Camera});
  auto stranger = request("https://ads.example", {PermissionKind::Camera});
  EXPECT_THAT(questions(), ElementsAre("Tavelmir wants to show you notifications"));
  EXPECT_EQ(*stranger, false) << "other origins never wait";

  ASSERT_TRUE(world->user_answers("main", QuestionAnswer::Yes));
  world->run_posted();
  EXPECT_EQ(*first, true);
  EXPECT_EQ(*again, true) << "the same kind is not asked twice";
  EXPECT_EQ(*camera, std::nullopt);
  EXPECT_THAT(questions(), ElementsAre("Tavelmir wants to use your camera"));

  ASSERT_TRUE(world->user_answers("main", QuestionAnswer::No));
  EXPECT_EQ(*camera, false);
  EXPECT_THAT(questions(), IsEmpty());
}

// A dismissal stands between an answer and no answer: it refuses the kind for as long as this desk
// lives but is not written to the file, so the desk made by the next start() asks again. For an
// unknown asker a dismissal does not even last that long.
TEST_F(PermissionDeskFixture, ADismissedKindIsNotAskedAgainInThisRunNorKept) {
  start();
  request(SERVICE, {PermissionKind::Microphone});
  ASSERT_TRUE(world->user_answers("main", QuestionAnswer::Dismissed));

  auto again = request(SERVICE, {PermissionKind::Microphone});
  EXPECT_THAT(questions(), IsEmpty());
  EXPECT_EQ(*again, false);
  EXPECT_FALSE(std::filesystem::exists(file));

  start();  // the next start asks again
  request(SERVICE, {PermissionKind::Microphone});
  EXPECT_THAT(questions(), ElementsAre("Tavelmir wants to use your microphone"));
}

// The page must hear something even though the user never chose, so the pending request ends as
// refused. Because that is no answer of the user's, no file is written.
TEST_F(PermissionDeskFixture, AWindowClosedWithItsDialogOpenDeniesAndKeepsNothing) {
  start();
  auto reply = request(SERVICE, {PermissionKind::Camera});
  world->user_close("main");
  world->run_posted();
  EXPECT_EQ(*reply, false);
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(PermissionDeskFixture, ADialogThatCannotBeShownDeniesThisTimeOnly) {
  start();
  // Asking in this window fails from here until succeed() is called with the same name. The
  // refusal must not be remembered like a dismissal, or the second request below would open no
  // dialog.
  world->fail("main ask", "no dialog");
  auto reply = request(SERVICE, {PermissionKind::Notifications});
  EXPECT_EQ(*reply, false);
  EXPECT_FALSE(std::filesystem::exists(file));

  world->succeed("main ask");
  request(SERVICE, {PermissionKind::Notifications});
  EXPECT_THAT(questions(), ElementsAre("Tavelmir wants to show you notifications"));
}

TEST_F(PermissionDeskFixture, AnAnswerThatCannotBeKeptStillHoldsForThisRun) {
  // The parent of the new path is a regular file, so the answers can be neither read nor written
  // there, even for a user whom permission bits would not stop. The path is set before start(),
  // which passes it to the desk.
  file = folder.path() / "not-a-folder" / "permissions.json";
  write_file(folder.path() / "not-a-folder", "a file where the folder should be");
  start();
  request(SERVICE, {PermissionKind::Notifications});
  ASSERT_TRUE(world->user_answers("main", QuestionAnswer::Yes));

  auto again = request(SERVICE, {PermissionKind::Notifications});
  EXPECT_THAT(questions(), IsEmpty());
  EXPECT_EQ(*again, true);
}

// Copies of a reply share one outcome. In the first block the true given through the copy is
// heard, the later false through the original is dropped, and the end of the block adds nothing.
// In the second block nobody answers, and the end of both handles brings exactly one false. The
// inner blocks make the handles end before the check.
TEST(PermissionReply, OnlyTheFirstAnswerCountsAndAnUnansweredRequestIsDenied) {
  std::vector<bool> heard;
  {
    platform::PermissionReply reply([&heard](bool granted) { heard.push_back(granted); });
    const auto copy = reply;
    copy.answer(true);
    reply.answer(false);
  }
  EXPECT_THAT(heard, ElementsAre(true));

  heard.clear();
  {
    platform::PermissionReply reply([&heard](bool granted) { heard.push_back(granted); });
    const auto copy = reply;
  }
  EXPECT_THAT(heard, ElementsAre(false));
}

}  // namespace
}  // namespace tavelmir::testing
