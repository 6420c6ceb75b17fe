// The stack of the calling thread as the system reports it, and a small default stack for
// new threads, so that a test can tell a requested stack size from the system's default.
#pragma once

#include <cstddef>

namespace tavelmir::testing {

// The size of the stack the calling thread runs on, in bytes, guard pages counted as each
// system counts them (see the per-system files).
std::size_t current_thread_stack_bytes();

// While it lives, threads started without a stack size of their own get at most 2 MiB.
class SmallDefaultThreadStack {
 public:
  SmallDefaultThreadStack();
  ~SmallDefaultThreadStack();
  SmallDefaultThreadStack(const SmallDefaultThreadStack&) = delete;
  SmallDefaultThreadStack& operator=(const SmallDefaultThreadStack&) = delete;

 private:
  std::size_t saved_bytes_ = 0;  // the default it replaced, where the system has one to set
};

}  // namespace tavelmir::testing
