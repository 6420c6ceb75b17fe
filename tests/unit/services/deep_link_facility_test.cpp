/*
 * Runs the rule that decides whether a process's command line holds a deep link, and checks what
 * follows when it does. Most tests build a shell or an app whose facility applies the rule at
 * set-up; others call accept_link_arguments on a running shell, as a later launch would. An
 * accepted link replaces the stored list first and is then announced as an event, and a refused
 * command line changes neither. Expected texts are the parser's serialisation, not the argument as
 * typed. The last tests cover how schemes are read from the settings and the facility's name and
 * commands.
 */
#include "services/deep_link_facility.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "navigation/deep_link_router.h"
#include "support/shell_app.h"

namespace tavelmir::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Keeps "no link" (nullopt) apart from a list, and copies the texts into strings of its own, so a
// result still holds after the facility's list is replaced.
std::optional<std::vector<std::string>> stored(const services::DeepLinkFacility& facility) {
  const auto links = facility.current_links();
  if (!links) return std::nullopt;
  std::vector<std::string> texts;
  for (const auto& link : *links) texts.emplace_back(link.href());
  return texts;
}

// tavelmir://open/story?id=0...01, padded with zeros to `length` bytes.
std::string padded_story_link(std::size_t length) {
  // The start is 25 bytes, so a length of 30 gives 30 - 25 - 1 = 4 zeros and then the 1. The
  // length must be at least 26: below that the unsigned subtraction wraps.
  const std::string start = "tavelmir://open/story?id=";
  return start + std::string(length - start.size() - 1, '0') + "1";
}

// An https link whose host is non-ASCII labels, of at most `length` bytes.
std::string many_label_link(std::size_t length) {
  std::string link = "https://";
  // One pass adds a label of four bytes: two for the UTF-8 form of a single letter, then "a" and
  // the dot. The literal is split because "a" is a hex digit and would otherwise be read as part
  // of the \xA9 escape.
  while (link.size() + 4 <= length)
    link +=
        "\xC3\xA9"
        "a.";
  return link + "x";
}

// One command line, program path first, and its outcome; nullopt in the last field means that the
// rule must refuse it.
struct RuleCase {
  std::string name;
  std::vector<std::string> arguments;
  std::optional<std::string> accepted;  // the stored serialisation
};

class LinkRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(LinkRule, AcceptsOnlyASoleLinkOfAConfiguredScheme) {
  const auto& c = GetParam();
  ShellApp shell(c.arguments);  // the rule runs at set-up over the process's own arguments
  ASSERT_TRUE(shell.app);
  if (c.accepted) {
    // An empty optional never equals a list, so this also fails when the link was refused.
    EXPECT_EQ(stored(*shell.deep_links), std::vector<std::string>{*c.accepted});
  } else {
    EXPECT_EQ(stored(*shell.deep_links), std::nullopt);
  }
}

// The accepted cases have exactly one argument after the program path. Their expected text shows
// the parser at work: the scheme is lowered, tabs and newlines vanish even inside the scheme,
// blanks and control characters at the ends are trimmed, and the byte FF becomes U+FFFD, written
// %EF%BF%BD. The two padded links sit on both sides of the length bound, which is itself still
// accepted.
INSTANTIATE_TEST_SUITE_P(
    Arguments, LinkRule,
    ::testing::Values(
        RuleCase{"one link", {"app", "tavelmir://open/story?id=42"}, "tavelmir://open/story?id=42"},
        RuleCase{"scheme in capitals",
                 {"app", "TAVELMIR://open/story?id=42"},
                 "tavelmir://open/story?id=42"},
        RuleCase{
            "unrecognised path still kept", {"app", "tavelmir://whatever"}, "tavelmir://whatever"},
        RuleCase{"no argument", {"app"}, std::nullopt}, RuleCase{"empty vector", {}, std::nullopt},
        RuleCase{"two arguments, first a link",
                 {"app", "tavelmir://open/story?id=42", "x"},
                 std::nullopt},
        RuleCase{"two arguments, second a link",
                 {"app", "--flag", "tavelmir://open/story?id=42"},
                 std::nullopt},
        RuleCase{"another scheme", {"app", "https://tavelmir.app/"}, std::nullopt},
        RuleCase{"a scheme that starts alike", {"app", "tavelmirx://a"}, std::nullopt},
        RuleCase{"empty string", {"app", ""}, std::nullopt},
        RuleCase{"bare word", {"app", "tavelmir"}, std::nullopt},
        RuleCase{"relative path", {"app", "open/story?id=1"}, std::nullopt},
        RuleCase{"invalid UTF-8", {"app", "tavelmir://open/\xff"}, "tavelmir://open/%EF%BF%BD"},
        RuleCase{"blanks the parser drops, also inside the scheme",
                 {"app", " \x01TAVEL\tmir\n://open/story?id=1 "},
                 "tavelmir://open/story?id=1"},
        RuleCase{"as long as a link may be",
                 {"app", padded_story_link(services::MAX_DEEP_LINK_LENGTH)},
                 padded_story_link(services::MAX_DEEP_LINK_LENGTH)},
        RuleCase{"one byte longer",
                 {"app", padded_story_link(services::MAX_DEEP_LINK_LENGTH + 1)},
                 std::nullopt},
        RuleCase{"another scheme with a long host of many labels",
                 {"app", many_label_link(services::MAX_DEEP_LINK_LENGTH)},
                 std::nullopt}),
    [](const auto& info) {
      // GoogleTest takes only letters, digits and underscores here, so "invalid UTF-8" becomes
      // "invalid_UTF_8". Names must stay distinct after this replacement. The cast matters because
      // isalnum is undefined for negative char values.
      std::string name;
      for (char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST(LinkRule, EachAcceptedLinkReplacesTheStoreAndIsAnnouncedAlone) {
  ShellApp shell;
  ASSERT_TRUE(shell.app);
  std::vector<std::string> payloads;
  shell.app->listen("deep-link://new-url",
                    [&](const platform::AppEvent& event) { payloads.push_back(event.payload); });

  // The middle call has two arguments after the program path and is refused. It must neither clear
  // the first link nor send an event, which is why two payloads are expected from three calls.
  shell.deep_links->accept_link_arguments(std::vector<std::string>{"app", "tavelmir://a/1"});
  shell.deep_links->accept_link_arguments(std::vector<std::string>{"app", "bogus", "x"});
  shell.deep_links->accept_link_arguments(std::vector<std::string>{"app", "Tavelmir://b/2"});

  EXPECT_EQ(stored(*shell.deep_links), std::vector<std::string>{"tavelmir://b/2"});
  EXPECT_THAT(payloads, ElementsAre(R"(["tavelmir://a/1"])", R"(["tavelmir://b/2"])"));
}

TEST(LinkRule, TheStoreIsUpdatedBeforeTheEventGoesOut) {
  ShellApp shell;
  ASSERT_TRUE(shell.app);
  // Filled from inside the listener: had the event gone out before the store was updated, this
  // would still be nullopt on a fresh shell.
  std::optional<std::vector<std::string>> seen;
  shell.app->listen("deep-link://new-url",
                    [&](const platform::AppEvent&) { seen = stored(*shell.deep_links); });
  shell.deep_links->accept_link_arguments(std::vector<std::string>{"app", "tavelmir://a/1"});
  EXPECT_EQ(seen, std::vector<std::string>{"tavelmir://a/1"});
}

TEST(LinkRule, WithoutDeepLinkSettingsNoLinkIsEverAccepted) {
  HeadlessSetup setup;
  auto context = config::build_app_context().value();
  // Without settings there is no configured scheme to match, so a link of the usual form has to be
  // refused.
  context.config.facility_settings.clear();
  auto facility = std::make_shared<services::DeepLinkFacility>([] {
    return std::vector<std::string>{"app", "tavelmir://open/story?id=1"};
  });
  platform::AppBuilder builder(std::move(setup.backend));
  // The test keeps its own shared_ptr, as the builder is consumed by build and the facility is
  // still queried afterwards.
  builder.facility(facility);
  ASSERT_TRUE(app_of(std::move(builder).build(std::move(context))));
  EXPECT_EQ(facility->current_links(), std::nullopt);
}

TEST(LinkRule, TheLongestLinksTheRouterTakesAreWithinTheBound) {
  // Every hex digit of the flow percent-escaped: the longest way to write a Google
  // completion without padding it.
  std::string flow;
  // 1 + i % 6 runs through 1 to 6, giving %61 to %66, the escapes of "a" to "f". The 64 digits
  // take 192 bytes, and with the 28 bytes in front the link is 220 bytes long.
  for (int i = 0; i < 64; ++i) flow += "%6" + std::to_string(1 + i % 6);
  const std::string link = "tavelmir://auth/google?flow=" + flow;
  // The router must take this link, or the comparison with the bound would say nothing about links
  // in real use.
  ASSERT_TRUE(navigation::route_deep_link(parsed(link)));
  EXPECT_LE(link.size(), services::MAX_DEEP_LINK_LENGTH);
  ShellApp shell({"app", link});
  EXPECT_EQ(stored(*shell.deep_links), std::vector<std::string>{link});
}

TEST(ConfiguredDesktopSchemes, ReadsOneRecordOrAList) {
  auto context = config::build_app_context().value();
  // First the settings as the app context is built with them, then a list of records, whose
  // schemes are joined in order.
  EXPECT_EQ(services::configured_desktop_schemes(context), std::vector<std::string>{"tavelmir"});

  context.config.facility_settings["deep-link"] =
      nlohmann::json::parse(R"({"desktop":[{"schemes":["a","b"]},{"schemes":["c"]}]})");
  EXPECT_EQ(services::configured_desktop_schemes(context),
            (std::vector<std::string>{"a", "b", "c"}));

  // Settings without a "desktop" entry give nullopt, not an empty list.
  context.config.facility_settings["deep-link"] = nlohmann::json::parse(R"({"mobile":{}})");
  EXPECT_EQ(services::configured_desktop_schemes(context), std::nullopt);
}

TEST(DeepLinkFacility, IsNamedAndDefinesItsPageCommands) {
  services::DeepLinkFacility facility([] { return std::vector<std::string>{}; });
  EXPECT_EQ(facility.name(), "deep-link");
  // ElementsAre also fixes the order of the commands, so reordering them fails here.
  EXPECT_THAT(facility.commands(),
              ElementsAre("get_current", "register", "unregister", "is_registered"));
}

}  // namespace
}  // namespace tavelmir::testing
