// Connects the links of the launch and the links announced later to the router.
#pragma once

#include "platform/app.h"
#include "platform/types.h"
#include "util/result.h"

namespace tavelmir::navigation {

// Subscribes to "deep-link://new-url", then opens the links of the launch in order.
Status intake_deep_links(platform::App& app);

// Opens every link of an event whose payload is exactly a JSON array of strings that all
// parse as absolute URLs; any other payload is ignored as a whole.
void on_new_url_event(const platform::App& app, const platform::AppEvent& event);

}  // namespace tavelmir::navigation
