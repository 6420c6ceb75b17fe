// The window shell's internal asset protocol (tavelmir-asset://localhost/PATH), answered
// from the application context's asset table.
#pragma once

#include <webkit2/webkit2.h>

#include "config/app_context.h"

namespace tavelmir::platform::gtk {

// Serves the table's assets by path; every other request ends with a not-found error.
void register_asset_scheme(WebKitWebContext* context, config::AssetTable assets);

}  // namespace tavelmir::platform::gtk
