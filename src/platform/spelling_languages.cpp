#include "platform/spelling_languages.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace tavelmir::platform {
namespace {

// "de_AT.UTF-8@euro" -> "de_AT"; "en-GB" -> "en_GB". Empty for the C locale.
std::string dictionary_name(std::string_view locale) {
  locale = locale.substr(0, locale.find_first_of(".@"));
  if (locale == "C" || locale == "POSIX") return {};
  std::string name(locale);
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

bool installed_has(const std::vector<std::string>& installed, std::string_view name) {
  return std::find(installed.begin(), installed.end(), name) != installed.end();
}

std::optional<std::string> dictionary_for(const std::string& name,
                                          const std::vector<std::string>& installed) {
  if (installed_has(installed, name)) return name;
  const std::size_t territory = name.find('_');
  if (territory != std::string::npos) {
    const std::string language = name.substr(0, territory);
    if (installed_has(installed, language)) return language;
    return std::nullopt;
  }
  // A bare language: its own country first ("de" -> "de_DE"), else its first territory.
  std::string own = name + "_" + name;
  std::transform(own.begin() + static_cast<std::ptrdiff_t>(name.size()) + 1, own.end(),
                 own.begin() + static_cast<std::ptrdiff_t>(name.size()) + 1,
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if (installed_has(installed, own)) return own;
  const std::string prefix = name + "_";
  const auto any = std::find_if(installed.begin(), installed.end(),
                                [&](const std::string& dict) { return dict.starts_with(prefix); });
  if (any != installed.end()) return *any;
  return std::nullopt;
}

std::string environment_variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

LocaleSettings locale_settings_from_environment() {
  return {environment_variable("LANGUAGE"), environment_variable("LC_ALL"),
          environment_variable("LC_MESSAGES"), environment_variable("LANG")};
}

std::vector<std::string> spelling_languages(const LocaleSettings& locale,
                                            const std::vector<std::string>& installed) {
  std::vector<std::string> names;
  std::string_view list = locale.language;
  while (!list.empty()) {
    const std::size_t colon = list.find(':');
    names.push_back(dictionary_name(list.substr(0, colon)));
    list = colon == std::string_view::npos ? std::string_view{} : list.substr(colon + 1);
  }
  for (const std::string* setting : {&locale.lc_all, &locale.lc_messages, &locale.lang}) {
    names.push_back(dictionary_name(*setting));
  }
  std::vector<std::string> chosen;
  for (const std::string& name : names) {
    if (name.empty()) continue;
    const auto dictionary = dictionary_for(name, installed);
    if (dictionary && !installed_has(chosen, *dictionary)) chosen.push_back(*dictionary);
  }
  return chosen;
}

}  // namespace tavelmir::platform
