// Keeps the main web view on the service and hands every other link to the system.
#pragma once

#include "platform/app.h"
#include "platform/types.h"
#include "url/url.h"

namespace tavelmir::navigation {

// Asked before each navigation of the main web view: true lets it proceed. Allows the
// service host and its subdomains over https, Google's sign-in host over https, "about"
// and the platform's asset scheme; refused http, https, mailto and tel links go to the
// system's default handler. Allocates nothing unless it hands a link out.
bool allow_navigation(const platform::App& app, const url::Url& url);

// Asked for every new-window request: nothing opens in the shell; links of the external
// schemes go to the system's default handler, whatever their host.
platform::NewWindowResponse handle_new_window(const platform::App& app, const url::Url& url,
                                              const platform::NewWindowFeatures& features);

// True for "http", "https", "mailto" and "tel".
bool is_external_scheme(const url::Url& url);

// Hands the URL's full text to the system's default handler; errors are dropped.
void open_externally(const platform::App& app, const url::Url& url);

}  // namespace tavelmir::navigation
