#include "main/context_thread.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <thread>

#include "main/context_creation.h"
#include "platform/fatal.h"

namespace tavelmir::shell {
namespace {

// Touches `bytes` of stack, a page at a time, through a frame the compiler cannot drop.
std::size_t use_stack(std::size_t bytes) {
  constexpr std::size_t FRAME = 64 * 1024;
  volatile unsigned char frame[FRAME];
  for (std::size_t i = 0; i < FRAME; i += 4096) frame[i] = static_cast<unsigned char>(i);
  if (bytes <= FRAME) return frame[0];
  return use_stack(bytes - FRAME) + frame[4096];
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

TEST(ContextThread, TheStackHoldsMoreThanASystemDefaultThreadStack) {
  // 6 MiB overflows the default of 1 MiB (Windows) or 2 MiB (most threads elsewhere).
  std::size_t result = 1;
  auto started = run_on_thread_with_stack(CONTEXT_THREAD_STACK_BYTES, "test-thread",
                                          [&result] { result = use_stack(6 * 1024 * 1024); });

  ASSERT_TRUE(started) << started.error().message;
  EXPECT_NE(result, 1u);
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
