// The user's languages as the pages are told them, from the locale settings.
#include "platform/user_languages.h"

#include <gtest/gtest.h>

namespace tavelmir::platform {
namespace {

using Tags = std::vector<std::string>;

TEST(UserLanguages, FollowTheLocaleSettingsInGlibsOrder) {
  const struct {
    LocaleSettings locale;
    Tags tags;
  } cases[] = {
      {{"de", "", "", "de_DE.UTF-8"}, {"de"}},
      {{"", "", "", "de_DE.UTF-8"}, {"de-DE", "de"}},
      {{"", "", "", "de_AT.UTF-8@euro"}, {"de-AT", "de"}},
      {{"de_AT:de:en", "", "", "de_AT.UTF-8"}, {"de-AT", "de", "en"}},
      {{"pt_BR:pt:en_US", "", "", ""}, {"pt-BR", "pt", "en-US", "en"}},
      {{"zh_CN.UTF-8", "", "", ""}, {"zh-CN", "zh"}},
      // LANGUAGE first; else the first of LC_ALL, LC_MESSAGES and LANG that is set.
      {{"", "fr_FR.UTF-8", "es_ES.UTF-8", "de_DE.UTF-8"}, {"fr-FR", "fr"}},
      {{"", "", "es_ES.UTF-8", "de_DE.UTF-8"}, {"es-ES", "es"}},
      // No language at all.
      {{"", "", "", "C.UTF-8"}, {}},
      {{"", "", "", "POSIX"}, {}},
      {{"", "", "", ""}, {}},
      {{"C", "", "", "de_DE.UTF-8"}, {}},
      // Each once; what is no name of a language is left out.
      {{"de:de_DE:de", "", "", ""}, {"de", "de-DE"}},
      {{"de::en", "", "", ""}, {"de", "en"}},
      {{"de;q=1,x\r\nX-Evil: 1:en", "", "", ""}, {"en"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(user_languages(c.locale), c.tags)
        << "LANGUAGE=" << c.locale.language << " LC_ALL=" << c.locale.lc_all
        << " LC_MESSAGES=" << c.locale.lc_messages << " LANG=" << c.locale.lang;
  }
}

}  // namespace
}  // namespace tavelmir::platform
