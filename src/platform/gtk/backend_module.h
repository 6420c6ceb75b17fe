// The GTK back end as a module of its own, loaded by the program only once it is the
// running instance: a launch that hands its command line over never loads GTK or WebKit.
// This header is shared by the module and the program that loads it.
#pragma once

#include "platform/backend.h"

namespace tavelmir::platform::gtk {

// The module's file, in the folder TAVELMIR_BACKEND_MODULE_DIR names relative to the
// program's folder (the same in the build tree and in an installed tree).
inline constexpr const char* BACKEND_MODULE_FILE = "libtavelmir-gtk-backend.so";

// The module's one exported function: a new GTK back end, owned by the caller. The
// version in its name changes whenever the Backend interface does, so that a module of
// another build is refused rather than called.
inline constexpr const char* BACKEND_MODULE_ENTRY = "tavelmir_gtk_backend_v2";
using BackendModuleEntry = Backend* (*)();

}  // namespace tavelmir::platform::gtk
