// The declaration of the shell's one window.
#pragma once

#include "config/window_declaration.h"
#include "url/url.h"

namespace tavelmir::config {

WindowDeclaration main_window_declaration(url::Url start_url);

}  // namespace tavelmir::config
