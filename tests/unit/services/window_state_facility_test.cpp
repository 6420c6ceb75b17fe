// The window-state facility in an application: its file read at set-up and written at exit.
#include "services/window_state_facility.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "services/window_state_fixture.h"
#include "services/window_state_reader.h"

namespace tavelmir::testing {
namespace {

using services::GeometryAspects;
using services::GeometryMap;
using services::GeometryRecord;
using services::parse_window_states;
using services::serialize_window_states;
using ::testing::ElementsAre;

TEST(GeometryAspects, TakesTheSixFlagsAndRefusesAnyHigherBit) {
  // Bits 0 to 63 are all the combinations of six flags, and each must come back unchanged.
  for (std::uint32_t bits = 0; bits < 64; ++bits) {
    auto aspects = GeometryAspects::from_bits(bits);
    ASSERT_TRUE(aspects) << bits;
    EXPECT_EQ(aspects->bits(), bits);
  }
  // A value with an unknown bit is refused whole, not masked down: 71 is 64 + 7, which would
  // otherwise pass as the shell default of 7.
  for (std::uint32_t bits : {64u, 65u, 71u, 128u, 1u << 31, 0xFFFFFFFFu}) {
    EXPECT_FALSE(GeometryAspects::from_bits(bits)) << bits;
  }
  const auto shell = GeometryAspects::shell_default();
  EXPECT_EQ(shell.bits(), 7u);
  EXPECT_TRUE(shell.has(services::TRACK_SIZE));
  EXPECT_TRUE(shell.has(services::TRACK_POSITION));
  EXPECT_TRUE(shell.has(services::TRACK_MAXIMIZED));
  EXPECT_FALSE(shell.has(services::TRACK_VISIBLE));
  EXPECT_FALSE(shell.has(services::TRACK_DECORATIONS));
  EXPECT_FALSE(shell.has(services::TRACK_FULLSCREEN));
}

TEST(GeometryRecord, TheDefaultRecordIsVisibleAndDecoratedAndNothingElse) {
  const GeometryRecord record;
  EXPECT_TRUE(record.is_default());
  // The full text is compared, so key order, indentation and the missing final newline are all
  // part of the expected file format.
  EXPECT_EQ(serialize_window_states({{"w", record}}),
            "{\n  \"w\": {\n    \"width\": 0,\n    \"height\": 0,\n    \"x\": 0,\n    \"y\": 0,\n"
            "    \"prev_x\": 0,\n    \"prev_y\": 0,\n    \"maximized\": false,\n"
            "    \"visible\": true,\n    \"decorated\": true,\n    \"fullscreen\": false\n  }\n}");
  GeometryRecord moved;
  // One differing field is enough, even one that only remembers an earlier place.
  moved.prev_x = 1;
  EXPECT_FALSE(moved.is_default());
}

TEST(WindowStateFacility, IsNamedWindowStateAndDefinesItsThreeCommands) {
  services::WindowStateFacility facility(GeometryAspects::shell_default(), ".window-state.json");
  EXPECT_EQ(facility.name(), "window-state");
  EXPECT_EQ(facility.file_name(), ".window-state.json");
  EXPECT_THAT(facility.commands(), ElementsAre("save_window_state", "restore_state", "filename"));
}

class WindowStateRun : public WindowStateFixture {
 protected:
  // Runs the event loop until it ends (a quit asked for already); the exit saves.
  void run_to_exit() {
    auto status = app_->run();
    // A failed ASSERT leaves only this helper, so the calling test still goes on to its checks of
    // the file.
    ASSERT_TRUE(status) << status.error().message;
  }

  // Nothing comes back for a missing file and for an unparsable one, but only the latter also
  // fails the test here. An empty object gives an empty map, which is a different result.
  std::optional<GeometryMap> saved() const {
    auto text = file_text();
    if (!text) return std::nullopt;
    auto records = parse_window_states(*text);
    EXPECT_TRUE(records) << *text;
    return records ? std::optional(*records) : std::nullopt;
  }
};

TEST_F(WindowStateRun, WithoutAFileTheExitWritesOneRecordForMain) {
  start();
  open();
  world_->user_close("main");
  run_to_exit();
  // The folder chain did not exist; the save made it.
  EXPECT_EQ(file_text(), serialize_window_states({{"main", geometry(800, 600, 0, 0)}}));
}

TEST_F(WindowStateRun, TheUsersMovesAndResizesAreWrittenAtExit) {
  start();
  open();
  world_->user_move("main", {300, -20});
  world_->user_resize("main", {1000, 720});
  world_->user_close("main");
  run_to_exit();
  auto expected = geometry(1000, 720, 300, -20);
  EXPECT_EQ(saved(), (GeometryMap{{"main", expected}}));
}

TEST_F(WindowStateRun, RecordsOfWindowsNotOpenedAreWrittenBackUnchanged) {
  // Several fields differ from a default record, so a save that dropped or reset them for a window
  // it never saw would show in the comparison.
  auto settings = geometry(640, 480, -900, 30);
  settings.prev_x = 7;
  settings.visible = false;
  settings.fullscreen = true;
  start_with({{"main", geometry(1024, 700, 100, 50)}, {"settings", settings}});
  open();
  world_->user_move("main", {110, 60});
  world_->user_close("main");
  run_to_exit();
  auto main = geometry(1024, 700, 110, 60);
  // A move turns the place before it into the previous one: from 100, 50 to 110, 60 leaves prev_x
  // 100 and prev_y 50.
  main.prev_x = 100;
  main.prev_y = 50;
  EXPECT_EQ(saved(), (GeometryMap{{"main", main}, {"settings", settings}}));
}

TEST_F(WindowStateRun, WindowsStillOpenAtExitAreRecordedAsTheyAre) {
  start_with({{"main", geometry(1024, 700, 100, 50)}});
  open();
  // The flag can reach the file only if saving asks the window itself instead of relying on events
  // seen earlier.
  world_->set_maximized("main", true);  // no event tells of it
  // Quits with the window still open; the exit is requested before run_to_exit() so that the loop
  // has a reason to end.
  app_->exit(0);
  run_to_exit();
  auto expected = geometry(1024, 700, 100, 50);
  expected.maximized = true;
  EXPECT_EQ(saved(), (GeometryMap{{"main", expected}}));
}

TEST_F(WindowStateRun, NoRecordsAreWrittenAsAnEmptyObject) {
  start();
  app_->exit(0);
  run_to_exit();
  EXPECT_EQ(file_text(), "{}");
}

class FaultyFileRun : public WindowStateRun, public ::testing::WithParamInterface<std::string> {};

TEST_P(FaultyFileRun, GivesTheDeclaredGeometryAndIsReplacedAtExit) {
  start(GetParam());
  // Set-up has already read the file by now; clearing the log leaves only the requests that
  // opening the window makes.
  world_->clear_log();
  open();
  // Nothing is restored from a faulty file, not even the width of 1280 that can still be read in
  // the one cut short.
  EXPECT_THAT(geometry_requests(), ElementsAre());
  world_->user_close("main");
  run_to_exit();
  EXPECT_EQ(saved(), (GeometryMap{{"main", geometry(800, 600, 0, 0)}}));
}

// The parameters are std::string, and the last one gives its length of 4, because building it from
// the pointer alone would stop at the first NUL.
INSTANTIATE_TEST_SUITE_P(
    Files, FaultyFileRun,
    ::testing::Values(
        // Cut short while it was written.
        std::string("{\n  \"main\": {\n    \"width\": 1280,\n    \"hei"),
        // A record without its last key.
        std::string(R"({"main": {"width": 1280, "height": 800, "x": 120, "y": 80, "prev_x": 0,
                     "prev_y": 0, "maximized": false, "visible": true, "decorated": true}})"),
        std::string(""), std::string("\0\0\0\0", 4)));

TEST_F(WindowStateRun, AFailingUpdateEndsTheSaveBeforeAnythingIsWritten) {
  const std::string before = serialize_window_states({{"main", geometry(1024, 700, 100, 50)}});
  start(before);
  auto window = open();
  // Without this move the old and new records could be equal, and an unchanged file would prove
  // nothing.
  world_->user_move("main", {500, 500});
  // Saving asks each open window for its state before it writes, so one failing query must leave
  // the old file as it was.
  world_->fail("main is_maximized");
  EXPECT_FALSE(facility_->save(*app_, GeometryAspects::shell_default()));
  EXPECT_EQ(file_text(), before);
}

TEST_F(WindowStateRun, AFolderThatCannotBeMadeFailsTheSave) {
  start();
  // The parent has to exist first, or the blocking file could not be created in it.
  std::filesystem::create_directories(folder_.path());
  { std::ofstream blocker(folder_.path() / "roaming"); }  // a file where a folder belongs
  EXPECT_FALSE(facility_->save(*app_, GeometryAspects::shell_default()));
  EXPECT_FALSE(file_text());
}

TEST(WindowStateFacility, WithoutAFolderTheCacheStartsEmptyAndTheSaveFails) {
  HeadlessSetup setup;
  auto world = setup.world;
  // The test keeps its own shared pointer, as it still queries and saves through the facility
  // after the builder has received it.
  auto facility = std::make_shared<services::WindowStateFacility>(
      GeometryAspects::shell_default(), ".window-state.json",
      [](const platform::App&) -> Result<std::filesystem::path> {
        // The same error is met twice: set-up swallows it and starts with no records, while save()
        // returns it with its message unchanged.
        return fail("no roaming folder");
      });
  platform::AppBuilder builder(std::move(setup.backend));
  builder.facility(facility);
  auto app = app_of(std::move(builder).build(config::AppContext{}));
  ASSERT_TRUE(app) << app.error().message;  // never fatal
  EXPECT_EQ(facility->records(), GeometryMap{});
  ASSERT_TRUE(build_window(*app, "main"));
  auto saved = facility->save(*app, GeometryAspects::shell_default());
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().message, "no roaming folder");
}

TEST_F(WindowStateRun, AWindowThatStaysMaximisedKeepsItsPlaceFromBeforeMaximising) {
  // The record holds the maximised place, -8, -8, in x and y, and the place to go back to, 200,
  // 150, in prev_x and prev_y.
  auto saved_before = geometry(1024, 700, -8, -8);
  saved_before.prev_x = 200;
  saved_before.prev_y = 150;
  saved_before.maximized = true;
  start_with({{"main", saved_before}});
  open();
  // Shown maximised, the window reports the maximised place once more.
  world_->user_move("main", {-8, -8});
  // The maximised size must not replace 1024 by 700 either, or the window would have no normal
  // size to return to.
  world_->user_resize("main", {1920, 1040});
  world_->user_close("main");
  run_to_exit();
  EXPECT_EQ(saved(), (GeometryMap{{"main", saved_before}}));
}

}  // namespace
}  // namespace tavelmir::testing
