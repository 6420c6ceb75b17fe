// Waiting on the event-loop thread without blocking it: WebView2 reports the completion of
// its asynchronous calls through window messages, so the thread keeps dispatching them.
#pragma once

#include <functional>

namespace tavelmir::platform::win32 {

// Retrieves and dispatches messages until `done` holds. Returns false when the loop was
// asked to quit first; the quit request is posted again for the outer loop.
bool dispatch_messages_until(const std::function<bool()>& done);

}  // namespace tavelmir::platform::win32
