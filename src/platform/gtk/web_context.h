// The web context behind a window's web view: its profile, the certificate a test build
// trusts for the service host, and the internal asset protocol.
#pragma once

#include <webkit2/webkit2.h>

#include "config/app_context.h"
#include "config/window_declaration.h"
#include "platform/gtk/gobject_ref.h"
#include "platform/gtk/profile.h"
#include "platform/result.h"

namespace tavelmir::platform::gtk {

// WebKit expects one web context per profile folder; the shell has one window, so each
// window gets its own context.
Result<GObjectRef<WebKitWebContext>> make_web_context(const WebProfile& profile,
                                                      const config::WindowDeclaration& declaration,
                                                      const config::AppContext& app);

}  // namespace tavelmir::platform::gtk
