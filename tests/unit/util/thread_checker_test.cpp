// The thread checks: a checker belongs to the first thread that checks it, and a check from
// any other thread stops the process with the rule's name.
#include "util/thread_checker.h"

#include <gtest/gtest.h>

#include <thread>

namespace tavelmir::util {
namespace {

class ThreadCheckerDeathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!THREAD_CHECKS) GTEST_SKIP() << "this build checks no thread rules";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
};

TEST_F(ThreadCheckerDeathTest, TheOwningThreadPassesAnyNumberOfTimes) {
  const ThreadChecker checker;
  checker.check("the owner's state");
  checker.check("the owner's state");
}

TEST_F(ThreadCheckerDeathTest, AnotherThreadStopsTheProcessNamingTheRule) {
  const ThreadChecker checker;
  checker.check("the owner's state");
  EXPECT_DEATH(std::thread([&] { checker.check("the owner's state"); }).join(),
               "thread rule broken: the owner's state ran off its thread");
}

// A checker made on one thread belongs to the thread that uses it first, and only to it.
TEST_F(ThreadCheckerDeathTest, TheFirstThreadToCheckOwnsIt) {
  const ThreadChecker checker;
  std::thread([&] { checker.check("the loop's state"); }).join();
  EXPECT_DEATH(checker.check("the loop's state"),
               "thread rule broken: the loop's state ran off its thread");
}

TEST_F(ThreadCheckerDeathTest, ACheckOfARuleStopsOnlyWhenItDoesNotHold) {
  check_thread([] { return true; }, "a rule that holds");
  EXPECT_DEATH(check_thread([] { return false; }, "the event loop's work"),
               "thread rule broken: the event loop's work ran off its thread");
}

}  // namespace
}  // namespace tavelmir::util
