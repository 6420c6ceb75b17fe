// The web view of a window and the web context behind it: the profile, the certificate a
// test build trusts for the service host, the internal asset protocol, and the declared
// web view settings.
#pragma once

#include <webkit2/webkit2.h>

#include "config/app_context.h"
#include "config/window_declaration.h"
#include "platform/gtk/profile.h"
#include "platform/gtk/rendering_path.h"
#include "util/handles_linux.h"
#include "util/result.h"

namespace tavelmir::platform::gtk {

// WebKit expects one web context per profile folder; the shell has one window, so each
// window gets its own context.
Result<util::GObjectRef<WebKitWebContext>> make_web_context(
    const WebProfile& profile, const config::WindowDeclaration& declaration,
    const config::AppContext& app);

// A new web view in the context, set up as declared, on the rendering path chosen for this
// machine (platform/gtk/rendering_path.h), with media streams and WebRTC on (and the
// engine's stand-in capture devices where the context asks for them); a floating widget
// reference.
WebKitWebView* make_web_view(WebKitWebContext* context,
                             const config::WindowDeclaration& declaration,
                             const config::AppContext& app);

// Puts the web view's settings on a rendering path: the accelerated path is WebKit's default
// hardware acceleration policy, the software path the policy "never".
void set_rendering_path(WebKitSettings* settings, RenderingPath path);
RenderingPath rendering_path_of(WebKitSettings* settings);

}  // namespace tavelmir::platform::gtk
