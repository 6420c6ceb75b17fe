// The shell's web process extension (web_extension/), installed with the program.
#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

namespace tavelmir::platform::gtk {

// The folder of the extension module, found relative to the running program in the build
// tree and in an installed tree alike; nullopt when the module is not there (a test
// program of the back end, for instance).
std::optional<std::string> web_extension_folder();

// Makes every web process of the context load the extension from the folder. Call before
// the context has a web view.
void load_web_extension(WebKitWebContext* context, const std::string& folder);

}  // namespace tavelmir::platform::gtk
