// The user's languages, as the pages are told them (the Accept-Language header,
// navigator.languages): in the order of the user's locale settings.
#pragma once

#include <string>
#include <vector>

#include "platform/spelling_languages.h"

namespace tavelmir::platform {

// BCP 47 tags ("de-AT", "de", "pt-BR"), most preferred first, from LANGUAGE's list when it is
// set, else from the first of LC_ALL, LC_MESSAGES and LANG that is (the order GLib's
// g_get_language_names follows), without codeset or modifier. "C" and "POSIX" name no language.
// A tag with a region is followed by its bare language unless the list names that itself, as
// browsers send them. Each tag comes once. Empty: the settings name none.
std::vector<std::string> user_languages(const LocaleSettings& locale);

}  // namespace tavelmir::platform
