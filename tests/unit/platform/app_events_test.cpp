/*
 * Checks how events travel through a platform::App handle on the headless back end: which
 * listeners hear an event, in what order, on which thread and with what payload. The fixture
 * builds a fresh app for each test, which then goes through listen, emit and unlisten. The loop is
 * never run, so the expectations hold only if emit has called the listeners by the time it
 * returns.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "platform/app.h"
#include "support/headless_app.h"

namespace tavelmir::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct EventFixture : ::testing::Test {
  HeadlessSetup setup;
  std::optional<platform::App> app;

  void SetUp() override {
    // The backend is moved into the builder, so one fixture can build only one app.
    auto built = app_of(platform::AppBuilder(std::move(setup.backend)).build(config::AppContext{}));
    ASSERT_TRUE(built);
    app = *built;
  }
};

TEST_F(EventFixture, EmitCallsTheListenersOfThatEventInOrder) {
  std::vector<std::string> heard;
  app->listen("deep-link://new-url", [&heard](const platform::AppEvent& event) {
    heard.push_back("first " + event.name + " " + event.payload);
  });
  app->listen("other://event", [&heard](const platform::AppEvent&) { heard.push_back("other"); });
  app->listen("deep-link://new-url", [&heard](const platform::AppEvent& event) {
    heard.push_back("second " + event.payload);
  });

  app->emit("deep-link://new-url", R"(["tavelmir://open/story?id=42"])");

  EXPECT_THAT(heard, ElementsAre(R"(first deep-link://new-url ["tavelmir://open/story?id=42"])",
                                 R"(second ["tavelmir://open/story?id=42"])"));
}

TEST_F(EventFixture, ListenersRunOnTheEmittingThread) {
  std::thread::id heard_on;
  app->listen("x://y",
              [&heard_on](const platform::AppEvent&) { heard_on = std::this_thread::get_id(); });
  std::thread::id emitter;
  std::thread other([&] {
    emitter = std::this_thread::get_id();
    app->emit("x://y", "[]");
  });
  // The join also orders the memory: both ids are written on the other thread and may be read here
  // only after it has ended. An uncalled listener leaves heard_on as the default id, which differs
  // from the emitter's.
  other.join();

  EXPECT_EQ(heard_on, emitter);
}

TEST_F(EventFixture, AnUnlistenedHandlerHearsNothingMore) {
  int calls = 0;
  const auto id = app->listen("x://y", [&calls](const platform::AppEvent&) { ++calls; });
  app->emit("x://y", "1");
  app->unlisten(id);
  app->emit("x://y", "2");

  EXPECT_EQ(calls, 1);
}

TEST_F(EventFixture, AListenerMaySubscribeAnotherWhileBeingCalled) {
  std::vector<std::string> heard;
  const platform::App handle = *app;
  app->listen("x://y", [&heard, handle](const platform::AppEvent& event) {
    heard.push_back("outer " + event.payload);
    handle.listen("x://y", [&heard](const platform::AppEvent& inner) {
      heard.push_back("inner " + inner.payload);
    });
  });

  app->emit("x://y", "1");
  // This emit makes the outer listener subscribe a second inner one, which must stay silent too,
  // or "inner 2" would appear twice.
  app->emit("x://y", "2");

  // The listener added during the first emit hears only the second.
  EXPECT_THAT(heard, ElementsAre("outer 1", "outer 2", "inner 2"));
}

TEST_F(EventFixture, AnEventWithoutListenersIsDropped) {
  std::vector<std::string> heard;
  app->listen("x://y", [&heard](const platform::AppEvent& event) { heard.push_back(event.name); });

  app->emit("x://z", "{}");

  EXPECT_THAT(heard, IsEmpty());
}

}  // namespace
}  // namespace tavelmir::testing
