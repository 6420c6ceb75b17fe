// The environment of the programs the shell starts: what the process was started with, for
// the variables the shell sets for its web engine.
#include "util/child_launch_linux.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <string>

#include "support/scoped_variable_linux.h"

namespace tavelmir::util {
namespace {

std::optional<std::string> in_launch_environment(GAppLaunchContext* context, const char* name) {
  gchar** environment = g_app_launch_context_get_environment(context);
  const gchar* value = g_environ_getenv(environment, name);
  std::optional<std::string> result;
  if (value != nullptr) result = value;
  g_strfreev(environment);
  return result;
}

using testing::ScopedVariable;

TEST(ChildLaunch, AVariableTheProcessSetItselfIsNotPassedOn) {
  constexpr const char* ADDED = "TAVELMIR_TEST_SET_BY_THE_SHELL";
  ASSERT_EQ(std::getenv(ADDED), nullptr);
  const ScopedVariable added(ADDED, "1");
  const std::array<const char*, 1> names{ADDED};
  const auto context = launch_context_restoring(names);
  EXPECT_EQ(in_launch_environment(context.get(), ADDED), std::nullopt);
}

TEST(ChildLaunch, AChangedVariableGoesBackToItsStartingValue) {
  // PATH is set for every test program (ctest passes it on).
  const char* start = std::getenv("PATH");
  ASSERT_NE(start, nullptr);
  const std::string starting_path = start;
  const ScopedVariable changed("PATH", "/changed/by/the/shell");
  const std::array<const char*, 1> names{"PATH"};
  const auto context = launch_context_restoring(names);
  EXPECT_EQ(in_launch_environment(context.get(), "PATH"), starting_path);
}

TEST(ChildLaunch, OtherVariablesAreLeftAsTheyAreNow) {
  constexpr const char* OTHER = "TAVELMIR_TEST_SET_FOR_CHILDREN";
  const ScopedVariable other(OTHER, "kept");
  const std::array<const char*, 1> names{"TAVELMIR_TEST_NEVER_SET"};
  const auto context = launch_context_restoring(names);
  EXPECT_EQ(in_launch_environment(context.get(), OTHER), "kept");
  EXPECT_EQ(in_launch_environment(context.get(), "TAVELMIR_TEST_NEVER_SET"), std::nullopt);
}

TEST(ChildLaunch, TheEngineVariablesAreTheOnesRestored) {
  for (const char* name : ENGINE_VARIABLES) {
    SCOPED_TRACE(name);
    if (std::getenv(name) != nullptr) GTEST_SKIP() << name << " is set for the test run";
    const ScopedVariable set(name, "1");
    const auto context = child_launch_context();
    EXPECT_EQ(in_launch_environment(context.get(), name), std::nullopt);
  }
}

}  // namespace
}  // namespace tavelmir::util
