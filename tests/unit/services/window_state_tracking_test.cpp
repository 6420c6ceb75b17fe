// Restoring a window from its record, and the record following the window's events.
#include "services/window_state_tracking.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "services/window_state_fixture.h"
#include "util/thread_checker.h"

namespace tavelmir::testing {
namespace {

using platform::Monitor;
using platform::PhysicalPosition;
using platform::PhysicalSize;
using services::GeometryAspects;
using services::GeometryRecord;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Position first, then size: this covers x from 0 to 1919 and y from 0 to 1079. UPPER_LEFT ends at
// (-1, -1), so the two monitors meet only at the corner.
const Monitor PRIMARY{0, 0, 1920, 1080};
// A second monitor left of and above the primary one.
const Monitor UPPER_LEFT{-1280, -1024, 1280, 1024};

// Makes a description fit for a GoogleTest parameter name: "in place, reported later" becomes
// "in_place__reported_later". Two descriptions in one suite must not become equal this way,
// because GoogleTest refuses duplicates.
std::string case_name(const std::string& text) {
  std::string name;
  for (char c : text) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

// --- The corner test -------------------------------------------------------------------

struct CornerCase {
  std::string name;
  GeometryRecord record;
  std::vector<Monitor> monitors;
  bool touches;
  // Makes a failure show the case's name instead of its raw contents.
  friend void PrintTo(const CornerCase& c, std::ostream* out) { *out << c.name; }
};

class CornerTest : public ::testing::TestWithParam<CornerCase> {};

TEST_P(CornerTest, FindsACornerOnAMonitor) {
  // One corner on one monitor is enough. The restore depends on this answer: it moves the window
  // only if the saved place passes.
  EXPECT_EQ(services::touches_a_monitor(GetParam().record, GetParam().monitors),
            GetParam().touches);
}

constexpr std::int32_t INT_MAX_32 = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t INT_MIN_32 = std::numeric_limits<std::int32_t>::min();

// The corners are x or x + width, with y or y + height. At x = -800 a width of 800 ends at 0,
// which counts as on the monitor; at -801 it ends at -1, which does not. In "bottom right corner
// only", -700 + 800 and -500 + 600 give (100, 100). In the last case the monitor's own right edge
// passes the 32-bit range, so that sum needs a wider type just as the window's does.
INSTANTIATE_TEST_SUITE_P(
    Layouts, CornerTest,
    ::testing::Values(
        CornerCase{"inside", geometry(800, 600, 100, 100), {PRIMARY}, true},
        CornerCase{"top left corner only", geometry(800, 600, 1800, 1000), {PRIMARY}, true},
        CornerCase{"bottom right corner only", geometry(800, 600, -700, -500), {PRIMARY}, true},
        CornerCase{"top right corner only", geometry(800, 600, -700, 1000), {PRIMARY}, true},
        CornerCase{"bottom left corner only", geometry(800, 600, 1800, -500), {PRIMARY}, true},
        CornerCase{"left of the monitor", geometry(800, 600, -801, 100), {PRIMARY}, false},
        // The right and bottom edges belong to the next pixel, not to the monitor.
        CornerCase{"on the right edge", geometry(800, 600, 1920, 100), {PRIMARY}, false},
        CornerCase{"on the bottom edge", geometry(800, 600, 100, 1080), {PRIMARY}, false},
        CornerCase{"on the last pixel", geometry(800, 600, 1919, 1079), {PRIMARY}, true},
        CornerCase{"ending on the left edge", geometry(800, 600, -800, 100), {PRIMARY}, true},
        CornerCase{"far away", geometry(800, 600, 5000, 5000), {PRIMARY}, false},
        CornerCase{"wider than the monitor, no corner on it",
                   geometry(4000, 600, -1000, -700),
                   {PRIMARY},
                   false},
        CornerCase{"on a monitor at negative coordinates",
                   geometry(800, 600, -1000, -900),
                   {PRIMARY, UPPER_LEFT},
                   true},
        CornerCase{
            "between two monitors", geometry(800, 600, -1000, 1100), {PRIMARY, UPPER_LEFT}, false},
        CornerCase{"no monitor at all", geometry(800, 600, 0, 0), {}, false},
        // In 32 bits x + width would wrap around to the far left monitor.
        CornerCase{"a right edge past the 32-bit range",
                   geometry(1, 1, INT_MAX_32, 0),
                   {Monitor{INT_MIN_32, 0, 1000, 1000}},
                   false},
        CornerCase{"a bottom edge past the 32-bit range",
                   geometry(10, 4294967295u, 0, INT_MAX_32),
                   {Monitor{0, INT_MIN_32, 1000, 1000}},
                   false},
        CornerCase{"a monitor reaching past the 32-bit range",
                   geometry(10, 10, INT_MAX_32 - 5, 0),
                   {Monitor{INT_MAX_32 - 100, 0, 4000, 100}},
                   true}),
    [](const auto& info) { return case_name(info.param.name); });

// --- Restore when a window is created ---------------------------------------------------

struct RestoreCase {
  std::string name;
  // Without a value no state file is written, which differs from a file that holds a default
  // record.
  std::optional<GeometryRecord> saved;  // for "main"
  std::vector<Monitor> monitors;
  // Compared as a whole and in order, so a superfluous request fails the case as surely as a
  // missing one.
  std::vector<std::string> requests;  // monitors, moves, resizes and maximising, in order
  PhysicalPosition position;          // of the window afterwards
  PhysicalSize size;
  bool maximized;
  friend void PrintTo(const RestoreCase& c, std::ostream* out) { *out << c.name; }
};

// The fixture already derives from ::testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class RestoreTest : public WindowStateFixture, public ::testing::WithParamInterface<RestoreCase> {};

// x and y hold the place of the maximised window, such as (-8, -8), while prev_x and prev_y hold
// the place it returns to when un-maximised. A restore moves the window to the second pair before
// maximising it.
GeometryRecord maximized_at(GeometryRecord record, std::int32_t prev_x, std::int32_t prev_y) {
  record.prev_x = prev_x;
  record.prev_y = prev_y;
  record.maximized = true;
  return record;
}

TEST_P(RestoreTest, AppliesTheSavedGeometry) {
  const auto& c = GetParam();
  // The layout has to be in place before open(), because the restore asks for the monitors while
  // the window is being built.
  world_->set_monitors(c.monitors);
  if (c.saved) {
    start_with({{"main", *c.saved}});
  } else {
    start();
  }
  // Drops what building the application logged, so the requests compared below come from opening
  // the window.
  world_->clear_log();
  open();

  EXPECT_THAT(geometry_requests(), ElementsAreArray(c.requests));
  const auto state = world_->window("main");
  ASSERT_TRUE(state);
  EXPECT_EQ(state->outer_position, c.position);
  EXPECT_EQ(state->inner_size, c.size);
  EXPECT_EQ(state->maximized, c.maximized);
  // A restore never shows, hides or focuses the window.
  EXPECT_FALSE(state->visible);
  EXPECT_FALSE(state->focused);
}

// Whether to move is decided from x and y even for a maximised record: in the last case the return
// place (200, 150) is on the monitor, but (4000, 4000) is not, so no move is made. The size is
// applied regardless. A default record causes no geometry request, not even the monitor query. In
// the case across two monitors, the top left corner (-500, -400) is on one and the bottom right
// (500, 400) on the other, and still there is a single move. Maximising comes last.
INSTANTIATE_TEST_SUITE_P(
    Records, RestoreTest,
    ::testing::Values(
        // The headless system creates a declared window at (0, 0) with 800 x 600.
        RestoreCase{"no record", std::nullopt, {PRIMARY}, {}, {0, 0}, {800, 600}, false},
        RestoreCase{
            "the default record", GeometryRecord{}, {PRIMARY}, {}, {0, 0}, {800, 600}, false},
        RestoreCase{"on the monitor",
                    geometry(1024, 700, 100, 50),
                    {PRIMARY},
                    {"monitors", "main set_position 100,50", "main set_size 1024x700"},
                    {100, 50},
                    {1024, 700},
                    false},
        RestoreCase{"partly off the monitor",
                    geometry(1024, 700, 1500, -300),
                    {PRIMARY},
                    {"monitors", "main set_position 1500,-300", "main set_size 1024x700"},
                    {1500, -300},
                    {1024, 700},
                    false},
        RestoreCase{"off every monitor: saved size, the system's position",
                    geometry(1024, 700, 3000, 2000),
                    {PRIMARY, UPPER_LEFT},
                    {"monitors", "main set_size 1024x700"},
                    {0, 0},
                    {1024, 700},
                    false},
        RestoreCase{"on a monitor left of and above the primary",
                    geometry(1000, 800, -1200, -1000),
                    {PRIMARY, UPPER_LEFT},
                    {"monitors", "main set_position -1200,-1000", "main set_size 1000x800"},
                    {-1200, -1000},
                    {1000, 800},
                    false},
        RestoreCase{"across two monitors: moved once",
                    geometry(1000, 800, -500, -400),
                    {PRIMARY, UPPER_LEFT},
                    {"monitors", "main set_position -500,-400", "main set_size 1000x800"},
                    {-500, -400},
                    {1000, 800},
                    false},
        RestoreCase{
            "maximised: placed where it was before maximising",
            maximized_at(geometry(1024, 700, -8, -8), 200, 150),
            {PRIMARY},
            {"monitors", "main set_position 200,150", "main set_size 1024x700", "main maximize"},
            {200, 150},
            {1024, 700},
            true},
        RestoreCase{"maximised off every monitor",
                    maximized_at(geometry(1024, 700, 4000, 4000), 200, 150),
                    {PRIMARY},
                    {"monitors", "main set_size 1024x700", "main maximize"},
                    {0, 0},
                    {1024, 700},
                    true}),
    [](const auto& info) { return case_name(info.param.name); });

// The guard's counter is a plain int: only the thread rule keeps two threads off it.
TEST(RestoreGuardDeathTest, IsTheLoopThreadsOnly) {
  if (!util::THREAD_CHECKS) GTEST_SKIP() << "this build checks no thread rules";
  // In this style the child process runs the test binary afresh up to the death statement, which
  // suits a statement that starts a thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  services::RestoreGuard guard;
  {
    // The guard counts as held for as long as this object lives; leaving the block releases it.
    const auto held = guard.hold();
    EXPECT_TRUE(guard.held());
  }
  EXPECT_FALSE(guard.held());
  // The calls above ran on this thread, so the same query from another one breaks the rule. The
  // process that dies is the death test's child, and its error output has to contain the message.
  EXPECT_DEATH(std::thread([&] { EXPECT_FALSE(guard.held()); }).join(),
               "thread rule broken: the window-state restore guard ran off its thread");
}

TEST_F(WindowStateFixture, WithoutASavedRecordTheLiveWindowIsRecorded) {
  start();
  world_->clear_log();
  open();
  // The whole log is compared: nothing asks for the monitors, and nothing moves or resizes the
  // window. The three queries supply the record, whose 800 by 600 at (0, 0) is what the headless
  // system gives a new window.
  EXPECT_THAT(world_->log(), ElementsAre("create main", "main inner_size", "main outer_position",
                                         "main is_maximized"));
  EXPECT_EQ(record(), geometry(800, 600, 0, 0));
}

TEST_F(WindowStateFixture, TheDefaultRecordIsReplacedByTheLiveWindow) {
  // A saved record equal to the default is handled like none at all, so the live size and place
  // take over from it.
  start_with({{"main", GeometryRecord{}}});
  open();
  EXPECT_EQ(record(), geometry(800, 600, 0, 0));
}

TEST_F(WindowStateFixture, ARestoredRecordStaysAsSaved) {
  const auto saved = maximized_at(geometry(1024, 700, -8, -8), 200, 150);
  start_with({{"main", saved}});
  open();
  // The window itself was moved to (200, 150), yet the record keeps x at -8. The record is not
  // read back from the window after a restore, since that would lose which pair is the maximised
  // place.
  EXPECT_EQ(record(), saved);
}

TEST_F(WindowStateFixture, AFailingRequestEndsTheRestoreAndTheWindowStillGetsARecord) {
  // The monitor query is the first request of this restore, so its failure leaves the window at
  // the system's size and place. The record keeps the saved 1024 by 700 all the same, and the next
  // start can try again.
  world_->fail("monitors");
  start_with({{"main", geometry(1024, 700, 100, 50)}});
  world_->clear_log();
  auto window = open();
  EXPECT_THAT(geometry_requests(), ElementsAre("monitors"));  // no resize after the failure
  EXPECT_EQ(record(), geometry(1024, 700, 100, 50));
  // The window is followed all the same.
  world_->user_resize("main", {900, 650});
  EXPECT_EQ(record().width, 900u);
}

TEST_F(WindowStateFixture, AFailingQueryLeavesTheDefaultRecord) {
  // The size query comes before this one and succeeds, but its answer is not kept: the record is
  // filled from all the queries or stays at its default.
  world_->fail("main outer_position");
  start();
  open();
  EXPECT_EQ(record(), GeometryRecord{});
}

TEST_F(WindowStateFixture, OnlyTheTrackedAspectsAreApplied) {
  const auto saved = maximized_at(geometry(1024, 700, 300, 200), 100, 100);
  // With only the size tracked, the restore neither asks for the monitors, which matter just for
  // the move, nor maximises, although the saved record says so.
  start(services::serialize_window_states({{"main", saved}}),
        GeometryAspects::from_bits(services::TRACK_SIZE).value());
  world_->clear_log();
  open();
  EXPECT_THAT(geometry_requests(), ElementsAre("main set_size 1024x700"));
}

TEST_F(WindowStateFixture, TrackedVisibilityShowsAndFocusesTheWindow) {
  start_with({{"main", geometry(1024, 700, 300, 200)}});
  auto window = open();
  // Opening used the default aspects, which leave visibility alone. Clearing the log here leaves
  // only what the explicit restore requests: show first, then focus.
  world_->clear_log();
  ASSERT_TRUE(
      facility_->restore(window, GeometryAspects::from_bits(services::TRACK_VISIBLE).value()));
  EXPECT_THAT(world_->log(), ElementsAre("main show", "main set_focus"));
}

// --- Events caused by a restore ---------------------------------------------------------

// However the back end delivers the moves and resizes a restore causes, from inside the
// requests (Win32) or later through the loop (X11, Wayland, and Wine's X11 driver), they
// leave the record as saved.
struct RestoreReportsCase {
  std::string name;
  // Tells whether the world reports moves and resizes during the request or holds them back until
  // run_posted().
  platform::headless::GeometryReports when;
  GeometryRecord saved;
  friend void PrintTo(const RestoreReportsCase& c, std::ostream* out) { *out << c.name; }
};

class RestoreReports : public WindowStateFixture,
                       public ::testing::WithParamInterface<RestoreReportsCase> {};

TEST_P(RestoreReports, LeaveTheRecordAsSaved) {
  // Set before the window opens, because the first restore happens during open() and its reports
  // must already follow the chosen delivery.
  world_->set_geometry_reports(GetParam().when);
  const GeometryRecord saved = GetParam().saved;
  start_with({{"main", saved}});
  auto window = open();
  world_->run_posted();
  // Taken for a move by the user, the restore's own move to (200, 150) would put 200 into x and -8
  // into prev_x, swapping the maximised place and the place to return to.
  EXPECT_EQ(record(), saved);

  // A later restore of the followed window: its reports reach the facility's handler.
  ASSERT_TRUE(facility_->restore(window, GeometryAspects::shell_default()));
  world_->run_posted();
  EXPECT_EQ(record(), saved);

  // Closed as it was restored: the file keeps the place to return to.
  world_->user_close("main");
  EXPECT_EQ(record(), saved);
}

TEST_P(RestoreReports, LeaveTheUsersOwnMovesRecorded) {
  world_->set_geometry_reports(GetParam().when);
  start_with({{"main", GetParam().saved}});
  auto window = open();
  world_->run_posted();

  // Ends the maximised state first, because a resize of a maximised window is not recorded. For
  // the records saved in place this changes nothing.
  world_->set_maximized("main", false);
  world_->user_move("main", {300, 400});
  world_->user_resize("main", {1100, 720});
  EXPECT_EQ(record().x, 300);
  // The place before the user's move is the saved one, -8 or 300. Any other value would mean a
  // report of the restore had slipped into the record. Ignoring those reports must also end in
  // time, or the user's move would be lost with them.
  EXPECT_EQ(record().prev_x, GetParam().saved.x);
  EXPECT_EQ(record().width, 1100u);
}

// Two saved records, one maximised and one in place, with both ways of delivery.
INSTANTIATE_TEST_SUITE_P(
    Deliveries, RestoreReports,
    ::testing::Values(RestoreReportsCase{"maximised, reported inside the requests",
                                         platform::headless::GeometryReports::InsideRequest,
                                         maximized_at(geometry(1024, 700, -8, -8), 200, 150)},
                      RestoreReportsCase{"maximised, reported later",
                                         platform::headless::GeometryReports::Later,
                                         maximized_at(geometry(1024, 700, -8, -8), 200, 150)},
                      RestoreReportsCase{"in place, reported inside the requests",
                                         platform::headless::GeometryReports::InsideRequest,
                                         geometry(1024, 700, 300, 200)},
                      RestoreReportsCase{"in place, reported later",
                                         platform::headless::GeometryReports::Later,
                                         geometry(1024, 700, 300, 200)}),
    [](const auto& info) { return case_name(info.param.name); });

// --- Events from the user -----------------------------------------------------------------

TEST_F(WindowStateFixture, UntrackedAspectsAreNotFollowed) {
  // The file still supplies the geometry: the record starts from all the saved fields, and
  // tracking only decides which of them later events may change.
  start(services::serialize_window_states({{"main", geometry(1024, 700, 100, 50)}}),
        GeometryAspects::from_bits(services::TRACK_MAXIMIZED).value());
  open();
  world_->user_move("main", {300, 200});
  world_->user_resize("main", {1200, 900});
  world_->set_maximized("main", true);
  // The maximised state is taken over here, at the close, and not when it changes.
  world_->user_close("main");
  auto expected = geometry(1024, 700, 100, 50);
  expected.maximized = true;
  EXPECT_EQ(record(), expected);
}

class WindowEvents : public WindowStateFixture {
 protected:
  // The tests below start from a recorded place of (100, 50), a size of 1024 by 700 and a prev_x
  // and prev_y of 0. Their expected values are worked out from these numbers.
  void SetUp() override {
    start_with({{"main", geometry(1024, 700, 100, 50)}});
    window_ = open();
  }
  // Optional because the window does not exist until SetUp() has built the application.
  std::optional<platform::Window> window_;
};

TEST_F(WindowEvents, AResizeIsRecorded) {
  world_->user_resize("main", {1200, 900});
  // A resize leaves the place and the place before it untouched, so prev_x and prev_y are still 0.
  EXPECT_EQ(record(), geometry(1200, 900, 100, 50));
}

TEST_F(WindowEvents, AResizeOfAMinimisedOrMaximisedWindowIsNot) {
  // The two states are tried one after the other, never together, so each of them has to stop the
  // resize on its own.
  world_->set_minimized("main", true);
  world_->user_resize("main", {160, 30});
  world_->set_minimized("main", false);
  world_->set_maximized("main", true);
  world_->user_resize("main", {1920, 1040});
  EXPECT_EQ(record(), geometry(1024, 700, 100, 50));
}

TEST_F(WindowEvents, AMoveIsRecordedWithThePlaceBefore) {
  world_->user_move("main", {300, 200});
  // The first move shifts (100, 50) into the place before; this one replaces it with (300, 200).
  // Only one earlier place is remembered.
  world_->user_move("main", {-1200, -900});
  GeometryRecord expected = geometry(1024, 700, -1200, -900);
  expected.prev_x = 300;
  expected.prev_y = 200;
  EXPECT_EQ(record(), expected);
}

TEST_F(WindowEvents, AMoveOfAMinimisedWindowIsNot) {
  world_->set_minimized("main", true);
  // Win32 parks minimised windows at these coordinates. Recorded, they would put the window off
  // the monitors at the next start.
  world_->user_move("main", {-32000, -32000});
  EXPECT_EQ(record(), geometry(1024, 700, 100, 50));
}

TEST_F(WindowEvents, AMoveOfAMaximisedWindowKeepsThePlaceBeforeMaximising) {
  world_->set_maximized("main", true);
  // Unlike a resize, a move is recorded while maximised: x and y become (0, 0), and (100, 50)
  // moves to prev_x and prev_y, where a later restore finds the place to return to.
  world_->user_move("main", {0, 0});
  auto expected = maximized_at(geometry(1024, 700, 0, 0), 100, 50);
  expected.maximized = false;  // not yet written: only the exit or a close records it
  EXPECT_EQ(record(), expected);
}

TEST_F(WindowEvents, ALateReportOfThePlaceBeforeMaximisingIsNoMove) {
  world_->user_move("main", {220, 130});
  world_->set_maximized("main", true);
  world_->user_move("main", {-4, -4});
  // While the window is maximised, a report equal to prev_x and prev_y is ignored. Recorded, it
  // would swap the pairs to x = 220 and prev_x = -4, and the next restore would put the
  // un-maximised window at (-4, -4).
  world_->user_move("main", {220, 130});  // the first move's report, delivered late
  EXPECT_EQ(record().prev_x, 220);
  EXPECT_EQ(record().prev_y, 130);
  EXPECT_EQ(record().x, -4);

  // Once un-maximised there, the window has really moved back.
  world_->set_maximized("main", false);
  world_->user_move("main", {220, 130});
  EXPECT_EQ(record().x, 220);
  EXPECT_EQ(record().prev_x, -4);
}

TEST_F(WindowEvents, AReportOfTheRecordedPlaceIsNoMove) {
  world_->user_move("main", {0, 0});  // maximised, say: (100, 50) is the place before
  // Handled as a move, the repeat would copy x = 0 into prev_x, and (100, 50) would be gone.
  world_->user_move("main", {0, 0});  // the same place reported once more
  EXPECT_EQ(record().prev_x, 100);
  EXPECT_EQ(record().prev_y, 50);
}

TEST_F(WindowEvents, AFailingQueryCountsAsNotMinimisedAndNotMaximised) {
  // The window really is in both states, either of which would stop the resize if its query
  // succeeded. The recorded width of 1200 thus shows that a failed query counts as a no, so events
  // are still recorded and not dropped.
  world_->set_minimized("main", true);
  world_->set_maximized("main", true);
  world_->fail("main is_minimized");
  world_->fail("main is_maximized");
  world_->user_resize("main", {1200, 900});
  world_->user_move("main", {10, 20});
  EXPECT_EQ(record().width, 1200u);
  EXPECT_EQ(record().x, 10);
}

TEST_F(WindowEvents, ClosingRecordsTheWindowAsItIs) {
  world_->set_maximized("main", true);
  world_->user_close("main");
  // The close updates the maximised flag alone: size and place stay as recorded, and prev_x and
  // prev_y stay 0 because no move was reported.
  auto expected = geometry(1024, 700, 100, 50);
  expected.maximized = true;
  EXPECT_EQ(record(), expected);
}

TEST_F(WindowEvents, ClosingAMinimisedWindowKeepsTheGeometryFromBefore) {
  // Recorded while the window is normal: (400, 300) becomes the place, and (100, 50) the place
  // before it.
  world_->user_move("main", {400, 300});
  world_->user_resize("main", {1000, 750});
  // Minimising: the system reports a far-away place and a small size, neither recorded.
  world_->set_minimized("main", true);
  world_->user_move("main", {-32000, -32000});
  world_->user_resize("main", {160, 28});
  // The close must not read the size and place from the live window, which is still minimised at
  // 160 by 28. The record keeps what the last normal events left.
  world_->user_close("main");
  auto expected = geometry(1000, 750, 400, 300);
  expected.prev_x = 100;
  expected.prev_y = 50;
  EXPECT_EQ(record(), expected);
}

}  // namespace
}  // namespace tavelmir::testing
