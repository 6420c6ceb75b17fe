// A module whose entry gives the in-memory back end, for the module loader's tests.
#include "platform/backend.h"
#include "platform/headless/backend.h"

extern "C" __attribute__((visibility("default"))) tavelmir::platform::Backend*
tavelmir_test_backend() {
  return new tavelmir::platform::headless::HeadlessBackend();
}
