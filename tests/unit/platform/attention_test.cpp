// The unread count read from a page's title, the badge's words, and when a window asks for
// attention, against a sink that records what the back end was told.
#include "platform/page/attention.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavelmir::platform {
namespace {

using Calls = std::vector<std::string>;

TEST(UnreadCountInTitle, IsANumberInParenthesesAtTheStart) {
  const struct {
    const char* title;
    std::uint32_t count;
  } cases[] = {
      {"(3) Inbox", 3},
      {"(12) Chat - Tavelmir", 12},
      {"(3)", 3},
      {"(3)Inbox", 3},
      {"(007) Inbox", 7},
      {"(0) Inbox", 0},
      {"Inbox", 0},
      {"", 0},
      {"Inbox (3)", 0},
      {" (3) Inbox", 0},
      {"() Inbox", 0},
      {"(3 Inbox", 0},
      {"(", 0},
      {"(-3) Inbox", 0},
      {"(1,234) Inbox", 0},
      {"(3a) Inbox", 0},
      {"(999999) Inbox", 999'999},
      {"(1000000) Inbox", UNREAD_COUNT_MAX},
      {"(99999999999999999999999999) Inbox", UNREAD_COUNT_MAX},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(unread_count_in_title(c.title), c.count) << '"' << c.title << '"';
  }
}

TEST(UnreadBadge, NamesOneToNineThenNinePlus) {
  const struct {
    std::uint32_t count;
    const char* text;
    const char* words;
  } cases[] = {
      {0, "", ""},
      {1, "1", "1 unread"},
      {9, "9", "9 unread"},
      {10, "9+", "10 unread"},
      {UNREAD_COUNT_MAX, "9+", "999999 unread"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(unread_badge_text(c.count), c.text) << c.count;
    EXPECT_EQ(unread_description(c.count), c.words) << c.count;
  }
}

struct RecordingSink final : AttentionSink {
  void show_unread(std::uint32_t count) override {
    calls.push_back("show " + std::to_string(count));
  }
  void ask_attention(bool asking) override { calls.push_back(asking ? "ask" : "stop asking"); }
  Calls calls;
};

class AttentionTest : public ::testing::Test {
 protected:
  RecordingSink sink;
  Attention attention{sink};
};

TEST_F(AttentionTest, ARisingCountBehindOtherWindowsAsksOnceUntilTheWindowIsInFront) {
  attention.on_title("(3) Inbox");
  attention.on_title("(5) Inbox");
  attention.on_notification();
  EXPECT_EQ(sink.calls, (Calls{"show 3", "ask", "show 5"})) << "asked once, not per rise";
  attention.on_front(true);
  EXPECT_EQ(sink.calls.back(), "stop asking");
  EXPECT_FALSE(attention.asking());
  sink.calls.clear();
  attention.on_front(false);
  attention.on_title("(6) Inbox");
  EXPECT_EQ(sink.calls, (Calls{"show 6", "ask"})) << "a new rise once the user has looked";
}

TEST_F(AttentionTest, InFrontTheCountShowsButNothingAsks) {
  attention.on_front(true);
  attention.on_title("(3) Inbox");
  attention.on_notification();
  EXPECT_EQ(sink.calls, Calls{"show 3"});
}

TEST_F(AttentionTest, TheCountFollowsThePageAndOnlyItsChangesAreShown) {
  attention.on_front(true);
  const struct {
    const char* title;
    Calls calls;
  } steps[] = {
      {"(3) Inbox", {"show 3"}},
      {"(3) Sent", {}},                          // another page, the same count
      {"Tavelmir stopped working", {"show 0"}},  // the own crash page: no count
      {"Tavelmir", {}},
      {"(2) Inbox", {"show 2"}},
      {"(1) Inbox", {"show 1"}},  // read one: fewer
      {"", {"show 0"}},           // a new page with no title yet
  };
  for (const auto& step : steps) {
    sink.calls.clear();
    attention.on_title(step.title);
    EXPECT_EQ(sink.calls, step.calls) << step.title;
  }
}

TEST_F(AttentionTest, AFallingCountOrANotificationAlone) {
  attention.on_front(true);
  attention.on_title("(4) Inbox");
  attention.on_front(false);
  sink.calls.clear();
  attention.on_title("(2) Inbox");
  EXPECT_EQ(sink.calls, Calls{"show 2"}) << "fewer unread is nothing to look at";
  attention.on_notification();
  EXPECT_EQ(sink.calls, (Calls{"show 2", "ask"})) << "a notification behind other windows";
}

}  // namespace
}  // namespace tavelmir::platform
