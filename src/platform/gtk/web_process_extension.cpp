#include "platform/gtk/web_process_extension.h"

#include <glib.h>

#include "platform/gtk/web_extension/protocol.h"
#include "util/handles_linux.h"

namespace tavelmir::platform::gtk {

std::optional<std::string> web_extension_folder() {
  const util::GText program(g_file_read_link("/proc/self/exe", nullptr));
  if (!program) return std::nullopt;
  const util::GText program_folder(g_path_get_dirname(program.get()));
  const util::GText folder(
      g_canonicalize_filename(TAVELMIR_WEB_EXTENSION_DIR, program_folder.get()));
  const util::GText module(
      g_build_filename(folder.get(), extension_protocol::MODULE_FILE, nullptr));
  if (!g_file_test(module.get(), G_FILE_TEST_IS_REGULAR)) return std::nullopt;
  return std::string(folder.get());
}

void load_web_extension(WebKitWebContext* context, const std::string& folder) {
  webkit_web_context_set_web_extensions_directory(context, folder.c_str());
}

}  // namespace tavelmir::platform::gtk
