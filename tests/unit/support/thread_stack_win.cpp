#include <windows.h>

#include "support/thread_stack.h"

namespace tavelmir::testing {

// The limits span the thread's whole stack reservation, its guard pages included: exactly
// the size CreateThread was asked to reserve (in whole 64 KiB allocation units).
std::size_t current_thread_stack_bytes() {
  ULONG_PTR low = 0;
  ULONG_PTR high = 0;
  GetCurrentThreadStackLimits(&low, &high);
  return static_cast<std::size_t>(high - low);
}

// Threads started without a size reserve what the program's header says, which the linker
// sets small (1 or 2 MiB); nothing to change.
SmallDefaultThreadStack::SmallDefaultThreadStack() = default;
SmallDefaultThreadStack::~SmallDefaultThreadStack() = default;

}  // namespace tavelmir::testing
