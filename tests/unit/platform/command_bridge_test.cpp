// The command bridge on the headless back end: every request a page of the main window
// sends, from the service's own pages and from others, and what it is answered.
#include "platform/command_bridge.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "config/build_app_context.h"
#include "support/shell_app.h"
#include "tavelmir/build_settings.h"

namespace tavelmir::platform {
// Lives in the namespace of CommandReply because GoogleTest finds PrintTo by argument-dependent
// lookup. A failed comparison then shows the outcome and the text, such as failure "Command hello
// not found".
void PrintTo(const CommandReply& reply, std::ostream* out) {
  *out << (reply.success ? "success " : "failure ") << '"' << reply.text << '"';
}
}  // namespace tavelmir::platform

namespace tavelmir::testing {
namespace {

using platform::CommandReply;

// The path must begin with a slash, since it is appended to the origin as it stands.
std::string service(std::string_view path) {
  return std::string(build::SERVICE_ORIGIN) + std::string(path);
}

std::string host() { return std::string(build::SERVICE_HOST); }

// The service origin with another port: the same host, another origin.
std::string service_on_another_port() {
  const url::Url root = parsed(service("/"));
  // A URL that names no port counts as 443 here. The result uses 8443, or 8444 if the service
  // itself is on 8443, so it differs from the service's port in either case.
  const int port = root.port() ? *root.port() : 443;
  return "https://" + host() + ":" + std::to_string(port == 8443 ? 8444 : 8443) + "/";
}

// The name goes into the JSON unescaped, so it must not hold a quote or a backslash. The url
// argument is there so that an opener command would have something to open if it were let through.
std::string request(std::string_view command) {
  return R"({"command":")" + std::string(command) + R"(","args":{"url":"https://example.org/"}})";
}

// The refusal for a command the page may not use. The name is quoted exactly as sent, and the
// whole text is compared, so a change of wording breaks these tests.
CommandReply not_allowed(std::string_view command) {
  return {false, "Command " + std::string(command) + " not allowed by ACL"};
}

// The answer for a name that passed the permission check but has no handler. It differs from the
// refusal, so a test can tell which of the two stages answered.
CommandReply not_found(std::string_view command) {
  return {false, "Command " + std::string(command) + " not found"};
}

struct BridgeCase {
  std::string name;
  std::string page;  // the URL of the document that sends the request
  std::string command;
  CommandReply reply;
};

// Two rules explain the table. A name with a "|" is refused for each page listed, even without the
// "plugin:" prefix or with nothing around the bar. A name without one depends on the sender: pages
// of the service origin and of the internal scheme get "not found", the others "not allowed". The
// origin is compared as scheme, host and port together, so http, a subdomain or another port on
// the same host is already foreign.
std::vector<BridgeCase> bridge_cases() {
  const std::string google = "https://" + std::string(build::GOOGLE_SIGNIN_HOST) + "/signin";
  const std::string other = "https://example.org/embed";
  return {
      // The shell's own name, from its own pages: looked up in an empty table.
      {"HelloFromTheServiceRoot", service("/"), "hello", not_found("hello")},
      {"HelloFromAServicePage", service("/story/42?x=1#top"), "hello", not_found("hello")},
      {"HelloFromTheInternalScheme", "tavelmir-asset://localhost/index.html", "hello",
       not_found("hello")},
      // ... and from every other page: refused.
      {"HelloFromGoogleSignIn", google, "hello", not_allowed("hello")},
      {"HelloFromAServiceSubdomain", "https://help." + host() + "/", "hello", not_allowed("hello")},
      {"HelloOverHttpOnTheServiceHost", "http://" + host() + "/", "hello", not_allowed("hello")},
      {"HelloFromTheServiceHostOnAnotherPort", service_on_another_port(), "hello",
       not_allowed("hello")},
      {"HelloFromAnotherOrigin", other, "hello", not_allowed("hello")},
      {"HelloFromABlobOfTheService", "blob:" + service("/0b5e5a9c-1111-4222-8333-944455556666"),
       "hello", not_allowed("hello")},
      {"HelloFromAboutBlank", "about:blank", "hello", not_allowed("hello")},
      {"HelloFromAFile", "file:///home/user/page.html", "hello", not_allowed("hello")},
      // Other names of the shell's own, quoted as sent.
      {"OtherShellName", service("/"), "get_version", not_found("get_version")},
      {"NameWithASpace", service("/"), "hello there", not_found("hello there")},
      {"EmptyName", service("/"), "", not_found("")},
      {"NonAsciiName", service("/"), "h\u00e9llo", not_found("h\u00e9llo")},
      // Commands of facilities and core features: refused for every page, own or not.
      {"EventSubscription", service("/"), "plugin:event|listen",
       not_allowed("plugin:event|listen")},
      {"CurrentDeepLink", service("/"), "plugin:deep-link|get_current",
       not_allowed("plugin:deep-link|get_current")},
      {"OpenUrlExternally", service("/"), "plugin:opener|open_url",
       not_allowed("plugin:opener|open_url")},
      {"OpenUrlWithoutPrefix", service("/"), "opener|open_url", not_allowed("opener|open_url")},
      {"RevealItem", service("/"), "opener|reveal_item_in_dir",
       not_allowed("opener|reveal_item_in_dir")},
      {"SaveWindowState", service("/"), "plugin:window-state|save_window_state",
       not_allowed("plugin:window-state|save_window_state")},
      {"CoreWindowCommand", service("/"), "plugin:window|close",
       not_allowed("plugin:window|close")},
      {"FacilityThatDoesNotExist", service("/"), "plugin:no-such-facility|anything",
       not_allowed("plugin:no-such-facility|anything")},
      {"FacilityCommandFromAnotherOrigin", other, "plugin:opener|open_url",
       not_allowed("plugin:opener|open_url")},
      // The shell's own pages (a crash, the service unreachable) load as about:blank, or on
      // Windows as NavigateToString's data: URL: they reach no facility either.
      {"FacilityCommandFromTheOwnPage", "about:blank", "plugin:deep-link|get_current",
       not_allowed("plugin:deep-link|get_current")},
      {"FacilityCommandFromANavigateToStringPage",
       "data:text/html;charset=utf-8;base64,PCFET0NUWVBFPg==", "plugin:opener|open_url",
       not_allowed("plugin:opener|open_url")},
      {"FacilityCommandFromTheInternalScheme", "tavelmir-asset://localhost/", "plugin:event|emit",
       not_allowed("plugin:event|emit")},
      {"EmptyFacilityName", service("/"), "|", not_allowed("|")},
  };
}

class CommandBridge : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(shell_.app.has_value());
    // Requests are sent as coming from the window "main", so it has to exist before the first
    // invoke.
    ASSERT_TRUE(build_window(*shell_.app, "main").has_value());
  }

  CommandReply invoke(const std::string& page, std::string_view text) {
    auto reply = shell_.world->page_invokes("main", parsed(page), text);
    return reply ? *reply : CommandReply{true, "no window"};
  }

  ShellApp shell_;
};

TEST_F(CommandBridge, AnswersEachPageAsItsOriginAndTheEmptyPermissionSetSay) {
  for (const BridgeCase& c : bridge_cases()) {
    // A page that does not parse stops the test here with the name of its case, before the text is
    // handed to parsed.
    ASSERT_TRUE(url::parse(c.page)) << c.name << ": " << c.page;
    EXPECT_EQ(invoke(c.page, request(c.command)), c.reply) << c.name;
  }
}

TEST_F(CommandBridge, NoRequestReachesAFacility) {
  // Taken before any request, so the later comparison shows whether one of them changed the stored
  // links.
  const auto links_before = shell_.deep_links->current_links();
  for (const BridgeCase& c : bridge_cases()) (void)invoke(c.page, request(c.command));
  // Written out by hand because request always sends an https address. This covers a mailto link
  // as well.
  const std::string link = R"({"command":"plugin:opener|open_url","args":{"url":"mailto:a@b.c"}})";
  (void)invoke(service("/"), link);
  EXPECT_TRUE(shell_.opened->texts().empty()) << "the opener was reached";
  EXPECT_EQ(shell_.deep_links->current_links(), links_before) << "the link store changed";
}

TEST(CommandRequestDecoding, ReadsTheCommandAndReadsOverEverythingElse) {
  const struct {
    std::string text;
    std::string command;
  } cases[] = {
      {R"({"command":"hello"})", "hello"},
      {R"({"command":"hello","args":null})", "hello"},
      {R"({"args":{"deep":[1,2,{"command":"not me"}]},"command":"plugin:event|listen"})",
       "plugin:event|listen"},
      {" \n{ \"command\" : \"a\\\"b\" } ", "a\"b"},
      {R"({"command":"\u00e9"})", "\xc3\xa9"},
      {R"({"extra":1,"command":"x","more":"y"})", "x"},
  };
  for (const auto& c : cases) {
    const auto decoded = platform::decode_command_request(c.text);
    ASSERT_TRUE(decoded.has_value()) << c.text;
    EXPECT_EQ(decoded->command, c.command) << c.text;
  }
}

TEST(CommandRequestDecoding, RefusesWhatIsNoRequest) {
  // The request object is the first level of nesting.
  const std::size_t deepest = platform::MAX_COMMAND_REQUEST_DEPTH - 1;
  // The object itself is one level and each bracket adds one. With a limit of 4, for example, this
  // text would have 3 brackets and just fit, while nested_deep would have 4 and reach level 5.
  const std::string nested_ok =
      R"({"command":"x","args":)" + std::string(deepest, '[') + std::string(deepest, ']') + "}";
  const std::string nested_deep = R"({"command":"x","args":)" + std::string(deepest + 1, '[') +
                                  std::string(deepest + 1, ']') + "}";
  // The control for nested_deep: the same shape one level shallower is accepted, so the refusal
  // below comes from the depth and not from the form of the text.
  ASSERT_TRUE(platform::decode_command_request(nested_ok).has_value());
  // The filler alone is as long as the limit, so the JSON around it takes the text over.
  const std::string huge =
      R"({"command":"x","args":")" + std::string(platform::MAX_COMMAND_REQUEST_BYTES, 'a') + "\"}";
  // Besides text that is not JSON, this covers a name that is absent or not a string, a repeated
  // "command", where neither value may win, text after the object, an object left open and a byte
  // that is not valid UTF-8.
  const std::vector<std::string> refused = {
      "",
      "hello",
      "null",
      R"("hello")",
      R"(["hello"])",
      R"({})",
      R"({"args":{}})",
      R"({"command":42})",
      R"({"command":null})",
      R"({"command":true})",
      R"({"command":["hello"]})",
      R"({"command":{"name":"hello"}})",
      R"({"command":"a","command":"b"})",
      R"({"command":"hello"} trailing)",
      R"({"command":"hello")",
      "{\"command\":\"\xff\"}",
      nested_deep,
      huge,
  };
  for (const auto& text : refused) {
    // Cut to 80 bytes so that a failure on the huge request does not flood the output.
    EXPECT_FALSE(platform::decode_command_request(text).has_value()) << text.substr(0, 80);
  }
}

TEST_F(CommandBridge, MalformedRequestsGetTheFailureReply) {
  // Nothing could be decoded, so there is no command name to quote and each malformed request gets
  // the same fixed text, even from the service's own page.
  const CommandReply invalid{false, std::string(platform::INVALID_REQUEST_TEXT)};
  for (const char* text : {"not json", R"({"command":1})", R"({"name":"hello"})", "[]"}) {
    EXPECT_EQ(invoke(service("/"), text), invalid) << text;
  }
}

TEST(CommandPermissions, AGrantLetsAFacilityCommandPastTheRefusalAndADenialKeepsIt) {
  auto context = config::build_app_context();
  ASSERT_TRUE(context.has_value());
  // open_path stands in both lists on purpose: the denial must win over the grant.
  // reveal_item_in_dir stands in neither and must stay refused, so granting one command of a
  // facility opens no other.
  context->permissions.allowed_commands = {"plugin:opener|open_url", "plugin:opener|open_path"};
  context->permissions.denied_commands = {"plugin:opener|open_path"};
  const url::Url page = parsed(service("/"));
  // No facility of this shell answers a page, so a granted command is not found.
  EXPECT_EQ(platform::answer_command(*context, page, request("plugin:opener|open_url")),
            not_found("plugin:opener|open_url"));
  EXPECT_EQ(platform::answer_command(*context, page, request("plugin:opener|open_path")),
            not_allowed("plugin:opener|open_path"));
  EXPECT_EQ(platform::answer_command(*context, page, request("plugin:opener|reveal_item_in_dir")),
            not_allowed("plugin:opener|reveal_item_in_dir"));
}

}  // namespace
}  // namespace tavelmir::testing
