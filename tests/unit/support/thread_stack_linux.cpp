#include <pthread.h>

#include "support/thread_stack.h"

namespace tavelmir::testing {
namespace {

constexpr std::size_t SMALL_DEFAULT_BYTES = 1024 * 1024;

void set_default_stack_bytes(std::size_t bytes) {
  pthread_attr_t attributes;
  if (pthread_getattr_default_np(&attributes) != 0) return;
  if (pthread_attr_setstacksize(&attributes, bytes) == 0) {
    (void)pthread_setattr_default_np(&attributes);
  }
  pthread_attr_destroy(&attributes);
}

}  // namespace

// glibc maps a new thread's stack with its guard page on top of the requested size and
// reports the mapping without the guard: a fresh stack reads back exactly as requested
// (in whole pages). A thread may also get the cached stack of an ended thread that is up to
// four times larger, so a stack reads back at least as large as requested.
std::size_t current_thread_stack_bytes() {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 0;
  std::size_t bytes = 0;
  if (pthread_attr_getstacksize(&attributes, &bytes) != 0) bytes = 0;
  pthread_attr_destroy(&attributes);
  return bytes;
}

// The default otherwise follows `ulimit -s`, commonly 8 MiB.
SmallDefaultThreadStack::SmallDefaultThreadStack() {
  pthread_attr_t attributes;
  if (pthread_getattr_default_np(&attributes) == 0) {
    (void)pthread_attr_getstacksize(&attributes, &saved_bytes_);
    pthread_attr_destroy(&attributes);
  }
  set_default_stack_bytes(SMALL_DEFAULT_BYTES);
}

SmallDefaultThreadStack::~SmallDefaultThreadStack() {
  if (saved_bytes_ != 0) set_default_stack_bytes(saved_bytes_);
}

}  // namespace tavelmir::testing
