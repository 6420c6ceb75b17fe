// The spell checker's languages: those of the locale settings with an installed dictionary,
// in the settings' order, each once; none when nothing fits.
#include "platform/spelling_languages.h"

#include <gtest/gtest.h>

namespace tavelmir::platform {
namespace {

using Names = std::vector<std::string>;

TEST(SpellingLanguages, EveryLocaleLanguageWithADictionaryInOrder) {
  const Names installed = {"en_US", "en_GB", "de", "fr_CA", "fr_FR", "pt_BR"};
  const struct {
    LocaleSettings locale;
    Names chosen;
  } cases[] = {
      {{"", "", "", "en_US.UTF-8"}, {"en_US"}},
      {{"", "", "", "en_GB.UTF-8@euro"}, {"en_GB"}},
      {{"", "", "", "en-GB"}, {"en_GB"}},
      // Each variable counts, LANGUAGE's list first, then LC_ALL, LC_MESSAGES, LANG.
      {{"fr_FR:en_GB", "de_DE.UTF-8", "pt_BR.UTF-8", "en_US.UTF-8"},
       {"fr_FR", "en_GB", "de", "pt_BR", "en_US"}},
      // A territory without its own dictionary takes the language's; a bare language its
      // own country's, else the first of its territories.
      {{"", "", "", "de_AT.UTF-8"}, {"de"}},
      {{"fr", "", "", ""}, {"fr_FR"}},
      {{"pt", "", "", ""}, {"pt_BR"}},
      {{"en", "", "", ""}, {"en_US"}},
      // Once each, at its first place.
      {{"de_CH:de:en_US", "", "", "en_US.UTF-8"}, {"de", "en_US"}},
      // No dictionary for the territory nor the language, the C locale, empty entries.
      {{"", "", "", "en_AU.UTF-8"}, {}},
      {{"es_ES:it", "", "", ""}, {}},
      {{"", "C.UTF-8", "POSIX", "C"}, {}},
      {{"::en_GB:", "", "", ""}, {"en_GB"}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(spelling_languages(c.locale, installed), c.chosen)
        << "LANGUAGE=" << c.locale.language << " LC_ALL=" << c.locale.lc_all
        << " LC_MESSAGES=" << c.locale.lc_messages << " LANG=" << c.locale.lang;
  }
}

TEST(SpellingLanguages, NoDictionaryInstalledChoosesNone) {
  EXPECT_EQ(spelling_languages({"en_US:de", "en_US.UTF-8", "", "de_DE.UTF-8"}, {}), Names{});
}

}  // namespace
}  // namespace tavelmir::platform
