#include "platform/backend.h"
#include "platform/win32/backend.h"

namespace tavelmir::platform {

std::unique_ptr<Backend> make_native_backend() { return std::make_unique<win32::Win32Backend>(); }

}  // namespace tavelmir::platform
