#include "platform/gtk/asset_scheme_handler.h"

#include <gio/gio.h>

#include <string>

#include "platform/asset_scheme.h"
#include "util/handles_linux.h"

namespace tavelmir::platform::gtk {
namespace {

std::string mime_type_for(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const util::GText content_type(
      g_content_type_guess(path.c_str(), bytes.data(), bytes.size(), /*result_uncertain=*/nullptr));
  const util::GText mime(g_content_type_get_mime_type(content_type.get()));
  return mime ? mime.get() : "application/octet-stream";
}

void answer(WebKitURISchemeRequest* request, gpointer data) {
  const auto& assets = *static_cast<const config::AssetTable*>(data);
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  const std::string path = raw_path != nullptr ? raw_path : "";
  const auto found = assets.assets.find(path);
  if (found == assets.assets.end()) {
    const util::GErrorOwner error(
        g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no asset at '%s'", path.c_str()));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  // The table outlives the web context, so the stream may point into it without a copy.
  const auto& bytes = found->second;
  const auto stream = util::GObjectRef<GInputStream>::adopt(g_memory_input_stream_new_from_data(
      bytes.data(), static_cast<gssize>(bytes.size()), /*destroy=*/nullptr));
  webkit_uri_scheme_request_finish(request, stream.get(), static_cast<gint64>(bytes.size()),
                                   mime_type_for(path, bytes).c_str());
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, config::AssetTable assets) {
  auto* table = new config::AssetTable(std::move(assets));
  webkit_web_context_register_uri_scheme(
      context, std::string(INTERNAL_ASSET_SCHEME).c_str(), &answer, table,
      [](gpointer data) { delete static_cast<config::AssetTable*>(data); });
}

}  // namespace tavelmir::platform::gtk
