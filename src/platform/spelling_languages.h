// The languages the spell checker works in: those of the user's locale settings that have
// a dictionary installed, in the order of the settings. None: spell checking stays off.
#pragma once

#include <string>
#include <vector>

namespace tavelmir::platform {

// The locale variables as the environment has them (empty when unset).
struct LocaleSettings {
  std::string language;  // LANGUAGE: a priority list, "de_AT:de:en"
  std::string lc_all;
  std::string lc_messages;
  std::string lang;
};

// The locale variables of this process's environment.
LocaleSettings locale_settings_from_environment();

// Dictionary names as the spell checker lists them ("en_US", "de"). A setting "de_AT"
// takes its own dictionary, else the language's ("de"); a bare "de" takes "de", else
// "de_DE", else the first "de_..." in `installed`'s order. Each dictionary comes once.
std::vector<std::string> spelling_languages(const LocaleSettings& locale,
                                            const std::vector<std::string>& installed);

}  // namespace tavelmir::platform
