#include "platform/user_languages.h"

#include <algorithm>
#include <string_view>

namespace tavelmir::platform {
namespace {

// "de_AT.UTF-8@euro" -> "de-AT"; empty for the C locale and for what is no language name.
std::string tag_of(std::string_view locale) {
  locale = locale.substr(0, locale.find_first_of(".@"));
  if (locale.empty() || locale == "C" || locale == "POSIX") return {};
  std::string tag(locale);
  std::replace(tag.begin(), tag.end(), '_', '-');
  const bool letters_and_dashes = std::all_of(tag.begin(), tag.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  });
  return letters_and_dashes && tag.front() != '-' ? tag : std::string();
}

std::vector<std::string> settings_in_order(const LocaleSettings& locale) {
  std::vector<std::string> names;
  if (!locale.language.empty()) {
    std::string_view list = locale.language;
    while (!list.empty()) {
      const std::size_t colon = list.find(':');
      names.emplace_back(list.substr(0, colon));
      list = colon == std::string_view::npos ? std::string_view{} : list.substr(colon + 1);
    }
    return names;
  }
  for (const std::string* setting : {&locale.lc_all, &locale.lc_messages, &locale.lang}) {
    if (!setting->empty()) return {*setting};
  }
  return names;
}

}  // namespace

std::vector<std::string> user_languages(const LocaleSettings& locale) {
  std::vector<std::string> tags;
  for (const std::string& setting : settings_in_order(locale)) {
    const std::string tag = tag_of(setting);
    if (!tag.empty()) tags.push_back(tag);
  }
  std::vector<std::string> languages;
  const auto add = [&languages](const std::string& tag) {
    if (std::find(languages.begin(), languages.end(), tag) == languages.end()) {
      languages.push_back(tag);
    }
  };
  for (const std::string& tag : tags) {
    add(tag);
    const std::size_t dash = tag.find('-');
    if (dash == std::string::npos) continue;
    const std::string bare = tag.substr(0, dash);
    // Where the user lists the bare language later, it stands there.
    if (std::find(tags.begin(), tags.end(), bare) == tags.end()) add(bare);
  }
  return languages;
}

}  // namespace tavelmir::platform
