// What the shell's web process extension and the GTK back end agree on.
#pragma once

namespace tavelmir::platform::gtk::extension_protocol {

// The file name of the module, in the folder the back end gives WebKit.
inline constexpr const char* MODULE_FILE = "libtavelmir-web-extension.so";

}  // namespace tavelmir::platform::gtk::extension_protocol
