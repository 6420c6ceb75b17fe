// The start-up trace's switch and the lines it writes.
#include "platform/startup_trace.h"

#include <gtest/gtest.h>

#include <string>

namespace tavelmir::platform {
namespace {

TEST(StartupTrace, OnlyOneTurnsItOn) {
  EXPECT_TRUE(startup_trace_requested("1"));
  for (const char* off : {static_cast<const char*>(nullptr), "", "0", "true", "yes", "1 ", "11"}) {
    EXPECT_FALSE(startup_trace_requested(off)) << (off != nullptr ? off : "(unset)");
  }
}

TEST(StartupTrace, LineHoldsMillisecondsAndMilestone) {
  EXPECT_EQ(startup_trace_line(412.66, "window shown"),
            "tavelmir startup:      412.7 ms  window shown\n");
  EXPECT_EQ(startup_trace_line(0.0, "main entered"),
            "tavelmir startup:        0.0 ms  main entered\n");
}

TEST(StartupTrace, SystemGivesTheProcessStart) {
  const auto first = ms_since_process_start();
  ASSERT_TRUE(first.has_value());
  EXPECT_GE(*first, 0.0);
  const auto second = ms_since_process_start();
  ASSERT_TRUE(second.has_value());
  EXPECT_GE(*second, *first);
}

}  // namespace
}  // namespace tavelmir::platform
