#include "services/executable_path.h"

#include <gtest/gtest.h>

#include <string>

namespace tavelmir::services {
namespace {

TEST(StripExtendedLengthPrefix, DropsThePrefixOnlyWhenThePathIsPlain) {
  // With "C:\" in front these make 258 and 259 characters, both under the limit on the whole path,
  // so the length of the single name decides.
  const std::u16string long_name(255, u'a');
  const std::u16string too_long_name(256, u'a');
  struct Case {
    std::u16string in;
    std::u16string out;
  };
  // Device names count in either case and with trailing dots ("con.."), while COM0 and CONSOLE are
  // ordinary names.
  const Case cases[] = {
      {u"\\\\?\\C:\\Apps\\tavelmir-desktop.exe", u"C:\\Apps\\tavelmir-desktop.exe"},
      {u"\\\\?\\c:\\x.exe", u"c:\\x.exe"},
      {u"C:\\Apps\\app.exe", u"C:\\Apps\\app.exe"},  // no prefix: unchanged
      {u"\\\\?\\UNC\\server\\share\\app.exe", u"\\\\?\\UNC\\server\\share\\app.exe"},
      {u"\\\\?\\C:\\" + long_name, u"C:\\" + long_name},
      {u"\\\\?\\C:\\" + too_long_name, u"\\\\?\\C:\\" + too_long_name},
      {u"\\\\?\\C:\\a\\CON\\app.exe", u"\\\\?\\C:\\a\\CON\\app.exe"},
      {u"\\\\?\\C:\\a\\con..\\app.exe", u"\\\\?\\C:\\a\\con..\\app.exe"},
      {u"\\\\?\\C:\\a\\Com7\\app.exe", u"\\\\?\\C:\\a\\Com7\\app.exe"},
      {u"\\\\?\\C:\\a\\COM0\\app.exe", u"C:\\a\\COM0\\app.exe"},
      {u"\\\\?\\C:\\a\\lpt9\\app.exe", u"\\\\?\\C:\\a\\lpt9\\app.exe"},
      {u"\\\\?\\C:\\a\\CONSOLE\\app.exe", u"C:\\a\\CONSOLE\\app.exe"},
      {u"\\\\?\\C:\\a \\app.exe", u"\\\\?\\C:\\a \\app.exe"},
      {u"\\\\?\\C:\\a.\\app.exe", u"\\\\?\\C:\\a.\\app.exe"},
      {u"\\\\?\\C:\\a\\..\\app.exe", u"\\\\?\\C:\\a\\..\\app.exe"},
      {u"\\\\?\\C:\\a\\\\app.exe", u"\\\\?\\C:\\a\\\\app.exe"},
      {u"\\\\?\\C:\\a<b\\app.exe", u"\\\\?\\C:\\a<b\\app.exe"},
      {u"\\\\?\\C:\\a/b\\app.exe", u"\\\\?\\C:\\a/b\\app.exe"},
      {u"\\\\?\\C:\\a\x1f\\app.exe", u"\\\\?\\C:\\a\x1f\\app.exe"},
      {u"\\\\?\\C:\\a:b\\app.exe", u"\\\\?\\C:\\a:b\\app.exe"},
      {u"\\\\?\\C:app.exe", u"\\\\?\\C:app.exe"},
      {u"\\\\?\\1:\\app.exe", u"\\\\?\\1:\\app.exe"},
  };
  for (const auto& c : cases) {
    // Compared inside EXPECT_TRUE, with the path narrowed to char for the failure message.
    EXPECT_TRUE(strip_extended_length_prefix(c.in) == c.out)
        << std::string(c.in.begin(), c.in.end());
  }
}

TEST(StripExtendedLengthPrefix, KeepsThePrefixForPathsOf261CharactersOrMore) {
  // "C:\" + names so that the whole path is exactly 260, then 261 characters.
  const std::u16string fits =
      u"C:\\" + std::u16string(200, u'a') + u"\\" + std::u16string(56, u'b');
  // 3 + 200 + 1 + 56 = 260, counted without the prefix.
  ASSERT_EQ(fits.size(), 260u);
  EXPECT_TRUE(strip_extended_length_prefix(u"\\\\?\\" + fits) == fits);
  // The last name grows to just 57 characters, so the total alone makes the difference.
  const std::u16string too_long = fits + u"b";
  EXPECT_TRUE(strip_extended_length_prefix(u"\\\\?\\" + too_long) == u"\\\\?\\" + too_long);
}

}  // namespace
}  // namespace tavelmir::services
