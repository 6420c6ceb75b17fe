#include "main/context_thread.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <thread>

#include "main/context_creation.h"
#include "platform/fatal.h"
#include "support/thread_stack.h"

namespace tavelmir::shell {
namespace {

constexpr std::size_t MIB = 1024 * 1024;

// The stack size the work's own thread reports, for a thread started with `requested`.
std::size_t stack_bytes_of_thread_with(std::size_t requested) {
  std::size_t reported = 0;
  auto started = run_on_thread_with_stack(
      requested, "test-thread", [&reported] { reported = testing::current_thread_stack_bytes(); });
  EXPECT_TRUE(started) << started.error().message;
  return reported;
}

// The stack size of a thread started without a size of its own.
std::size_t default_stack_bytes() {
  std::size_t reported = 0;
  std::thread([&reported] { reported = testing::current_thread_stack_bytes(); }).join();
  return reported;
}

TEST(ContextThread, RunsTheWorkOnAnotherThreadAndWaitsForIt) {
  std::thread::id ran_on;
  bool finished = false;

  auto started = run_on_thread_with_stack(CONTEXT_THREAD_STACK_BYTES, "test-thread", [&] {
    ran_on = std::this_thread::get_id();
    finished = true;
  });

  ASSERT_TRUE(started) << started.error().message;
  EXPECT_TRUE(finished);
  EXPECT_NE(ran_on, std::this_thread::get_id());
}

TEST(ContextThread, TheContextThreadsStackHoldsEightMebibytesWhateverTheDefault) {
  // With a default below 8 MiB, only a thread that got the requested size can pass.
  const testing::SmallDefaultThreadStack small_default;
  const std::size_t default_bytes = default_stack_bytes();
  ASSERT_GT(default_bytes, 0u);
  ASSERT_LT(default_bytes, 8 * MIB);

  EXPECT_GE(stack_bytes_of_thread_with(CONTEXT_THREAD_STACK_BYTES), 8 * MIB);
}

TEST(ContextThread, AThreadThatCannotStartIsAnErrorWithTheSystemsText) {
  bool ran = false;
  const std::size_t impossible = std::numeric_limits<std::size_t>::max() / 2 & ~std::size_t{0xFFFF};

  auto started = run_on_thread_with_stack(impossible, "test-thread", [&ran] { ran = true; });

  ASSERT_FALSE(started);
  EXPECT_FALSE(started.error().message.empty());
  EXPECT_FALSE(ran);
}

TEST(ContextCreation, HandsTheBuiltContextBack) {
  const config::AppContext context = create_context_or_stop();

  EXPECT_EQ(context.config.identifier, "app.tavelmir.desktop");
  EXPECT_EQ(context.config.windows.size(), 1u);
}

TEST(ContextCreationDeathTest, AThreadThatCannotStartStopsTheProcess) {
  const std::size_t impossible = std::numeric_limits<std::size_t>::max() / 2 & ~std::size_t{0xFFFF};

  EXPECT_EXIT((void)create_context_or_stop(impossible),
              ::testing::ExitedWithCode(FATAL_EXIT_STATUS),
              "^unable to create thread with 8MiB stack: .+");
}

}  // namespace
}  // namespace tavelmir::shell
