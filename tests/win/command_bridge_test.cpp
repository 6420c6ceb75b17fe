// The command bridge in the running program: the WebView2 loader double delivers web
// messages as pages post them, from given source URIs, from the top-level document or from
// an iframe's, and records what the shell posts back and to which document. Every reply is
// a failure with the exact text; nothing reaches a default handler.
#include <algorithm>

#include "shell_fixture.h"
#include "support/recording_handlers.h"

namespace tavelmir::test {
namespace {

namespace protocol = webview2_double;

struct MessageCase {
  const char* name;
  std::string source;   // the URI of the document that posts the message
  std::string message;  // what its script posts
  std::string reply;    // the JSON the shell posts back; "" for none
};

std::string request(std::string_view id, std::string_view command) {
  return std::string(id) + R"(:{"command":")" + std::string(command) + R"(","args":null})";
}

std::string failure(std::string_view id, std::string_view text) {
  return R"({"success":false,"tavelmirReply":)" + std::string(id) + R"(,"text":")" +
         std::string(text) + R"("})";
}

std::string not_allowed(std::string_view id, std::string_view command) {
  return failure(id, "Command " + std::string(command) + " not allowed by ACL");
}

std::vector<MessageCase> message_cases() {
  const std::string google = "https://" + std::string(build::GOOGLE_SIGNIN_HOST) + "/signin";
  const std::string frame = "https://payments.example/frame";
  return {
      {"HelloFromTheService", service("/"), request("1", "hello"),
       failure("1", "Command hello not found")},
      {"HelloFromAServicePage", service("/story/7"), request("2", "hello"),
       failure("2", "Command hello not found")},
      {"HelloFromGoogleSignIn", google, request("3", "hello"), not_allowed("3", "hello")},
      {"HelloFromAFrameOfAnotherOrigin", frame, request("4", "hello"), not_allowed("4", "hello")},
      {"HelloFromAServiceSubdomain", "https://help." + std::string(build::SERVICE_HOST) + "/",
       request("5", "hello"), not_allowed("5", "hello")},
      {"EventSubscription", service("/"), request("6", "plugin:event|listen"),
       not_allowed("6", "plugin:event|listen")},
      {"CurrentDeepLink", service("/"), request("7", "plugin:deep-link|get_current"),
       not_allowed("7", "plugin:deep-link|get_current")},
      {"OpenUrl", service("/"),
       R"(8:{"command":"plugin:opener|open_url","args":{"url":"https://example.org/"}})",
       not_allowed("8", "plugin:opener|open_url")},
      {"SaveWindowState", service("/"), request("9", "plugin:window-state|save_window_state"),
       not_allowed("9", "plugin:window-state|save_window_state")},
      {"FacilityThatDoesNotExist", service("/"), request("10", "plugin:nowhere|x"),
       not_allowed("10", "plugin:nowhere|x")},
      {"FacilityCommandFromAFrame", frame, request("11", "plugin:opener|open_url"),
       not_allowed("11", "plugin:opener|open_url")},
      {"NotJson", service("/"), "12:not json", failure("12", "invalid command request")},
      {"NameNotAString", service("/"), R"(13:{"command":13})",
       failure("13", "invalid command request")},
      {"UnparsableSource", "not a uri", request("14", "hello"), not_allowed("14", "hello")},
      // Not a message of the bridge's script: dropped, nothing posted back.
      {"NoId", service("/"), R"({"command":"hello"})", ""},
      {"IdNotANumber", service("/"), request("x1", "hello"), ""},
  };
}

class CommandBridgeMessages : public ShellTest {
 protected:
  void SetUp() override {
    handlers_.emplace(folder_.path(),
                      std::vector<std::wstring>{L"https", L"http", L"mailto", L"tel"});
  }
  void TearDown() override {
    shell_.reset();
    handlers_.reset();
  }

  std::optional<RecordingHandlers> handlers_;
};

TEST_F(CommandBridgeMessages, AreAnsweredFromTheirSourceAndReachNoFacility) {
  start();
  wait_for_start_page();
  HWND control = wait_for_double(shell_->id(), STARTUP_TIMEOUT);
  ASSERT_NE(control, nullptr) << "the double's control window is missing";
  const auto script_added = [&] {
    const auto lines = read_lines(log_);
    return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
      return line.starts_with(protocol::LOG_ADD_SCRIPT);
    });
  };
  EXPECT_TRUE(eventually(script_added, STARTUP_TIMEOUT)) << "the bridge's script was not added";

  for (const MessageCase& c : message_cases()) {
    const LRESULT posted =
        send_to_double(control, protocol::RAISE_WEB_MESSAGE_RECEIVED, c.source + "\n" + c.message);
    EXPECT_EQ(posted, c.reply.empty() ? 0 : 1) << c.name;
    if (!c.reply.empty()) {
      EXPECT_TRUE(has_line(log_, protocol::LOG_POST_WEB_MESSAGE_AS_JSON + c.reply)) << c.name;
    }
  }
  // Each message was answered while the double delivered it: a hand-out it set off has been
  // made before the barrier's.
  EXPECT_EQ(opened_before_barrier(control, *handlers_), std::vector<std::string>{});
}

struct FrameMessageCase {
  const char* name;
  int frame;            // the number the double gave the frame when it appeared
  std::string source;   // the URI of the frame's document
  std::string message;  // what its script posts
  std::string reply;    // the JSON the shell posts back to that frame; "" for none
};

TEST_F(CommandBridgeMessages, FromFramesAreAnsweredInTheFrameThatSentThem) {
  start();
  wait_for_start_page();
  HWND control = wait_for_double(shell_->id(), STARTUP_TIMEOUT);
  ASSERT_NE(control, nullptr) << "the double's control window is missing";
  const auto following_frames = [&] { return has_line(log_, "add_FrameCreated"); };
  ASSERT_TRUE(eventually(following_frames, STARTUP_TIMEOUT)) << "frames are not followed";

  // Two frames of the service page, and one inside the second (a nested frame).
  ASSERT_EQ(send_to_double(control, protocol::RAISE_FRAME_CREATED, "0"), 1);
  ASSERT_EQ(send_to_double(control, protocol::RAISE_FRAME_CREATED, "0"), 2);
  ASSERT_EQ(send_to_double(control, protocol::RAISE_FRAME_CREATED, "2"), 3);

  const std::string payments = "https://payments.example/frame";
  const std::string google = "https://" + std::string(build::GOOGLE_SIGNIN_HOST) + "/embed";
  const std::vector<FrameMessageCase> cases = {
      {"HelloFromAFrameOfAnotherOrigin", 1, payments, request("1", "hello"),
       not_allowed("1", "hello")},
      {"FacilityFromAFrameOfAnotherOrigin", 1, payments, request("2", "plugin:opener|open_url"),
       not_allowed("2", "plugin:opener|open_url")},
      // The same id as the first case: each document matches only its own replies.
      {"HelloFromAServiceFrame", 2, service("/embedded"), request("1", "hello"),
       failure("1", "Command hello not found")},
      {"FacilityFromAServiceFrame", 2, service("/embedded"),
       request("3", "plugin:window-state|save_window_state"),
       not_allowed("3", "plugin:window-state|save_window_state")},
      {"HelloFromANestedFrame", 3, google, request("4", "hello"), not_allowed("4", "hello")},
      {"NotJsonFromAFrame", 3, google, "5:not json", failure("5", "invalid command request")},
      {"NoIdFromAFrame", 1, payments, R"({"command":"hello"})", ""},
  };
  for (const FrameMessageCase& c : cases) {
    const LRESULT posted =
        send_to_double(control, protocol::RAISE_FRAME_WEB_MESSAGE_RECEIVED,
                       std::to_string(c.frame) + "\n" + c.source + "\n" + c.message);
    EXPECT_EQ(posted, c.reply.empty() ? 0 : 1) << c.name;
    if (!c.reply.empty()) {
      EXPECT_TRUE(has_line(log_, protocol::LOG_FRAME_POST_WEB_MESSAGE_AS_JSON +
                                     std::to_string(c.frame) + " " + c.reply))
          << c.name;
    }
  }
  // No frame's reply went to the top-level document.
  const auto lines = read_lines(log_);
  EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.starts_with(protocol::LOG_POST_WEB_MESSAGE_AS_JSON);
  }));
  // Each message was answered while the double delivered it: a hand-out it set off has been
  // made before the barrier's.
  EXPECT_EQ(opened_before_barrier(control, *handlers_), std::vector<std::string>{});
}

}  // namespace
}  // namespace tavelmir::test
