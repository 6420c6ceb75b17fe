/*
 * Carries the module path from wide characters through UTF-16, where strip_extended_length_prefix
 * may shorten it, to UTF-8; without a module path the result is empty.
 */
#include "services/executable_path_win.h"

#include "services/executable_path.h"
#include "util/module_path_win.h"
#include "util/text_win.h"

namespace tavelmir::services {

std::string plain_executable_path() {
  const auto path = util::module_path();
  if (!path) return {};
  const std::u16string plain =
      strip_extended_length_prefix(std::u16string(path->begin(), path->end()));
  return util::to_utf8(std::wstring(plain.begin(), plain.end()));
}

}  // namespace tavelmir::services
