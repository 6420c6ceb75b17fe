// Thread rules checked, not only written: state that belongs to one thread asserts so in test
// and debug builds and costs nothing in the shipped ones.
#pragma once

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>

namespace tavelmir::util {

// On where NDEBUG is not defined, and in the test builds, which are RelWithDebInfo (so define
// NDEBUG) and ask for the checks with TAVELMIR_THREAD_CHECKS (a CMake option).
#if TAVELMIR_THREAD_CHECKS || !defined(NDEBUG)
#define TAVELMIR_THREAD_CHECKS_ON 1
inline constexpr bool THREAD_CHECKS = true;
#else
#define TAVELMIR_THREAD_CHECKS_ON 0
inline constexpr bool THREAD_CHECKS = false;
#endif

// A broken thread rule is a bug of ours, not a condition to recover from: it says which rule
// and stops the process where it happened, so the stack shows the caller.
[[noreturn]] inline void thread_rule_broken(std::string_view what) {
  std::fprintf(stderr, "thread rule broken: %.*s ran off its thread\n",
               static_cast<int>(what.size()), what.data());
  std::fflush(stderr);
  std::abort();
}

// Stops the process unless the caller is on the thread the rule names. Only with the checks
// on: the condition is not even evaluated without them.
template <class OnRightThread>
void check_thread(OnRightThread&& on_right_thread, std::string_view what) {
  if constexpr (THREAD_CHECKS) {
    if (!on_right_thread()) thread_rule_broken(what);
  }
}

// Remembers the first thread that checks it and stops the process when another one does.
// Binding at the first check, not at construction, lets an owner be made on one thread and
// used only on another (a facility made before its loop runs). Empty without the checks.
class ThreadChecker {
 public:
#if TAVELMIR_THREAD_CHECKS_ON
  void check(std::string_view what) const {
    const std::thread::id self = std::this_thread::get_id();
    std::thread::id owner{};
    if (!owner_.compare_exchange_strong(owner, self) && owner != self) thread_rule_broken(what);
  }

 private:
  mutable std::atomic<std::thread::id> owner_{};
#else
  void check(std::string_view) const {}
#endif
};

}  // namespace tavelmir::util
