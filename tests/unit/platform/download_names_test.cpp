// The names downloaded files get: a suggested name from a server or page made safe, the
// numbered names that keep an existing file, and the temporary name.
#include "platform/page/download_names.h"

#include <gtest/gtest.h>

#include <string>

#include "util/utf8.h"

namespace tavelmir::platform {
namespace {

struct NameCase {
  const char* name;
  // A std::string and not a C string, since one case holds a NUL byte in the middle and passes its
  // length of 7 explicitly.
  std::string suggested;
  std::string url;
  std::string expected;
};

class SafeDownloadName : public ::testing::TestWithParam<NameCase> {};

// Compares the exact result first, then checks rules that hold for any input: valid UTF-8, within
// the byte limit, no slash that could lead to another folder and no leading dot that would hide
// the file.
TEST_P(SafeDownloadName, StaysOnePlainNameInsideTheFolder) {
  const NameCase& c = GetParam();
  const std::string name = safe_download_name(c.suggested, c.url);
  EXPECT_EQ(name, c.expected);
  EXPECT_TRUE(util::is_valid_utf8(name));
  EXPECT_LE(name.size(), MAX_DOWNLOAD_NAME_BYTES);
  EXPECT_EQ(name.find('/'), std::string::npos);
  EXPECT_NE(name.front(), '.');
}

// Its last segment, "export", is the name expected when a suggestion has nothing usable, as in the
// case of only dots.
const std::string PAGE = "https://service.example/files/export";

// Leading dots and spaces go, and unwanted characters each become "_": "../../.bashrc" gives
// "_.._.bashrc". Replaced characters still count as a name, so two invisible ones give "__" and
// not the URL's name. Reserved device names are judged by the part before the first dot, ignoring
// case and trailing spaces, and get a "_" in front. From a URL, the last segment is picked before
// percent-decoding and cleaned after it: "%2e%2e%2fx" becomes "../x" and then "_x".
INSTANTIATE_TEST_SUITE_P(
    Suggestions, SafeDownloadName,
    ::testing::Values(NameCase{"Plain", "report.csv", PAGE, "report.csv"},
                      NameCase{"NonAscii", "Übersicht März.pdf", PAGE, "Übersicht März.pdf"},
                      NameCase{"ParentFolders", "../../.bashrc", PAGE, "_.._.bashrc"},
                      NameCase{"AbsolutePath", "/etc/passwd", PAGE, "_etc_passwd"},
                      NameCase{"WindowsPath", "..\\..\\evil.bat", PAGE, "_.._evil.bat"},
                      NameCase{"OnlyDots", "..", PAGE, "export"},
                      NameCase{"HiddenFile", ".bashrc", PAGE, "bashrc"},
                      NameCase{"LeadingSpacesAndDots", " . .profile", PAGE, "profile"},
                      NameCase{"TrailingDotsAndSpaces", "notes.txt. . ", PAGE, "notes.txt"},
                      NameCase{"Newline", "a\nb.txt", PAGE, "a_b.txt"},
                      NameCase{"Nul", std::string("a\0b.txt", 7), PAGE, "a_b.txt"},
                      NameCase{"Delete",
                               "a\x7f"
                               "b",
                               PAGE, "a_b"},
                      NameCase{"C1Control",
                               "a\xc2\x85"
                               "b",
                               PAGE, "a_b"},
                      NameCase{"RightToLeftOverride", "invoice\xe2\x80\xaegpj.exe", PAGE,
                               "invoice_gpj.exe"},
                      // Marks that reorder, break or hide what the user reads.
                      NameCase{"ArabicLetterMark", "a\u061cb.exe", PAGE, "a_b.exe"},
                      NameCase{"LineSeparator", "a\u2028b.txt", PAGE, "a_b.txt"},
                      NameCase{"ParagraphSeparator", "a\u2029b.txt", PAGE, "a_b.txt"},
                      NameCase{"ZeroWidthSpace", "pay\u200bpal.pdf", PAGE, "pay_pal.pdf"},
                      NameCase{"ByteOrderMark", "\ufeffreport.csv", PAGE, "_report.csv"},
                      NameCase{"HangulFiller", "a\u3164b.txt", PAGE, "a_b.txt"},
                      NameCase{"HalfwidthHangulFiller", "a\uffa0b.txt", PAGE, "a_b.txt"},
                      NameCase{"WordJoiner", "a\u2060b.txt", PAGE, "a_b.txt"},
                      NameCase{"SoftHyphen", "a\u00adb.txt", PAGE, "a_b.txt"},
                      NameCase{"MongolianVowelSeparator", "a\u180eb.txt", PAGE, "a_b.txt"},
                      NameCase{"TagCharacter", "a\U000e0041b.txt", PAGE, "a_b.txt"},
                      NameCase{"OnlyInvisible", "\u200b\ufeff", PAGE, "__"},
                      // Joiners that scripts and emoji need stay.
                      NameCase{"ZeroWidthJoinerInEmoji", "\U0001f469\u200d\U0001f4bb.png", PAGE,
                               "\U0001f469\u200d\U0001f4bb.png"},
                      NameCase{"ZeroWidthNonJoinerInPersian",
                               "\u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645.txt", PAGE,
                               "\u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645.txt"},
                      NameCase{"WindowsForbidden", "a<b>c:d\"e|f?g*h", PAGE, "a_b_c_d_e_f_g_h"},
                      NameCase{"InvalidUtf8", "caf\xe9.txt", PAGE, "caf_.txt"},
                      NameCase{"ReservedWithExtension", "CON.txt", PAGE, "_CON.txt"},
                      NameCase{"ReservedLowerCase", "nul", PAGE, "_nul"},
                      NameCase{"ReservedTwoExtensions", "com1.tar.gz", PAGE, "_com1.tar.gz"},
                      NameCase{"ReservedWithSpace", "lpt9 .txt", PAGE, "_lpt9 .txt"},
                      NameCase{"ReservedConsoleInput", "CONIN$", PAGE, "_CONIN$"},
                      NameCase{"ReservedConsoleOutput", "conout$.txt", PAGE, "_conout$.txt"},
                      NameCase{"ReservedSuperscriptDigit", "COM\u00b9.txt", PAGE, "_COM\u00b9.txt"},
                      NameCase{"ReservedSuperscriptThree", "lpt\u00b3", PAGE, "_lpt\u00b3"},
                      NameCase{"NotReservedSuperscriptFour", "COM\u2074", PAGE, "COM\u2074"},
                      NameCase{"NotReservedConinWithoutDollar", "CONIN.txt", PAGE, "CONIN.txt"},
                      NameCase{"NotReservedCom0", "COM0.txt", PAGE, "COM0.txt"},
                      NameCase{"NotReservedLonger", "CONSOLE.txt", PAGE, "CONSOLE.txt"},
                      // Nothing usable suggested: the URL's last path segment, then the fallback.
                      NameCase{"EmptyFromUrl", "", "https://s.example/data/report%20final.csv?x=1",
                               "report final.csv"},
                      NameCase{"DotsFromUrl", "...", "https://s.example/a/b.bin", "b.bin"},
                      NameCase{"UrlSegmentMadeSafe", "", "https://s.example/a/%2e%2e%2fx", "_x"},
                      NameCase{"UrlEndsWithSlash", "", "https://s.example/a/", "download"},
                      NameCase{"BlobUrl", "", "blob:https://s.example/7a1c-44", "download"},
                      NameCase{"DataUrl", "", "data:text/plain,hello", "download"},
                      NameCase{"NotAUrl", "", "no url", "download"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SafeDownloadNameLength, CutsALongNameAtACharacterBoundaryKeepingItsExtension) {
  // 300 bytes of a two-byte letter: a cut at any odd byte would split one.
  std::string long_stem;
  for (int i = 0; i < 150; ++i) long_stem += "é";
  const std::string name = safe_download_name(long_stem + ".csv", PAGE);
  EXPECT_TRUE(util::is_valid_utf8(name));
  EXPECT_TRUE(name.ends_with(".csv")) << name;
  EXPECT_LE(name.size(), MAX_DOWNLOAD_NAME_BYTES);
  // The extension takes 4 bytes and the letters fill the rest in pairs. If an odd number of bytes
  // is left, one stays unused, so the name may be one byte under the limit but no shorter.
  EXPECT_GE(name.size(), MAX_DOWNLOAD_NAME_BYTES - 1);  // cut only as far as needed
}

TEST(SafeDownloadNameLength, ALongExtensionIsCutWithTheRest) {
  // This extension is itself too long to be kept whole, so the name is simply cut at its end: "a."
  // takes 2 bytes and the x's fill what remains.
  const std::string name = safe_download_name("a." + std::string(300, 'x'), PAGE);
  EXPECT_EQ(name, "a." + std::string(MAX_DOWNLOAD_NAME_BYTES - 2, 'x'));
}

TEST(SafeDownloadNameLength, ACutLeavesNoTrailingDotOrSpace) {
  // With the extension the name is 8 bytes too long. Cutting the stem to the limit less 4 leaves
  // the a's and one " .", which must go as well, so the result ends up 2 bytes under the limit.
  const std::string stem = std::string(MAX_DOWNLOAD_NAME_BYTES - 6, 'a') + " . . . . .";
  const std::string name = safe_download_name(stem + ".txt", PAGE);
  EXPECT_EQ(name, std::string(MAX_DOWNLOAD_NAME_BYTES - 6, 'a') + ".txt");
}

TEST(SafeDownloadNameLength, AReservedNameAtTheLimitStaysWithinItAfterItsPrefix) {
  // The "_" put before a reserved name costs a byte, so the length has to hold after it is added.
  // The first name fits the limit exactly and would be one byte over with the prefix; the second
  // is 4 bytes over and the third 1 byte over before any prefix.
  const std::string names[] = {
      "CON." + std::string(MAX_DOWNLOAD_NAME_BYTES - 4, 'x'),
      "aux." + std::string(MAX_DOWNLOAD_NAME_BYTES, 'x'),
      "NUL." + std::string(MAX_DOWNLOAD_NAME_BYTES - 7, 'x') + ".txt",
      // Reserved only once the cut leaves "CON" and spaces, which go.
      "CON" + std::string(MAX_DOWNLOAD_NAME_BYTES, ' ') + "x",
  };
  for (const auto& suggested : names) {
    const std::string name = safe_download_name(suggested, PAGE);
    EXPECT_LE(name.size(), MAX_DOWNLOAD_NAME_BYTES) << name;
    // Shows that the cut did not drop the prefix, without which the name would be reserved again.
    EXPECT_EQ(name.front(), '_') << name;
  }
}

TEST(SafeDownloadNameLength, NamesAtTheLimitStayWhole) {
  // Exactly at the limit, stem and extension together. An off-by-one in the length check would
  // shorten it.
  const std::string exact = std::string(MAX_DOWNLOAD_NAME_BYTES - 4, 'r') + ".csv";
  EXPECT_EQ(safe_download_name(exact, PAGE), exact);
}

// The last extension decides, whatever its case, so a name that already carries a number, such as
// "Setup (1).Exe", is still caught.
TEST(DangerousDownloadName, ProgramsScriptsAndInstallersInAnyCase) {
  for (const char* name :
       {"setup.exe", "SETUP.EXE",  "Setup (1).Exe", "a.msi",       "run.bat",    "run.cmd",
        "x.com",     "x.scr",      "tool.jar",      "app.desktop", "install.sh", "tool.py",
        "tool.pl",   "nvidia.run", "Tool.AppImage", "pkg.deb",     "pkg.rpm",    "x.ps1",
        "x.vbs",     "x.js",       "_.bashrc.sh"}) {
    EXPECT_TRUE(is_dangerous_download_name(name)) << name;
  }
}

// Near misses. "exe" has no dot and so no extension, "setup.exe.txt" ends in a harmless one,
// "x.jsx" must not match on its first letters "js", and in "." and "a." nothing follows the dot.
TEST(DangerousDownloadName, DocumentsAndDataAreNot) {
  for (const char* name :
       {"report.csv", "notes.txt", "photo.jpeg", "archive.tar.gz", "exe", "README", "data.bin",
        "setup.exe.txt", "json.json", "x.jsx", "x.s", ".", "a."}) {
    EXPECT_FALSE(is_dangerous_download_name(name)) << name;
  }
}

struct NumberedCase {
  std::string name;
  unsigned n;
  std::string expected;
};

// Number 0 means the name as it is, the first one to try. Higher numbers go before the last dot,
// so "archive.tar.gz" with 1 becomes "archive.tar (1).gz", and to the end when there is no dot, as
// in "README (3)".
TEST(NumberedDownloadName, CountsBeforeTheExtension) {
  const NumberedCase cases[] = {
      {"report.csv", 0, "report.csv"},
      {"report.csv", 1, "report (1).csv"},
      {"report.csv", 2, "report (2).csv"},
      {"report.csv", 12, "report (12).csv"},
      {"archive.tar.gz", 1, "archive.tar (1).gz"},
      {"README", 3, "README (3)"},
      {"_.bashrc", 1, "_ (1).bashrc"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(numbered_download_name(c.name, c.n), c.expected) << c.name << " " << c.n;
  }
}

TEST(TemporaryDownloadName, IsHiddenAndNamesItsFile) {
  // Built as a dot, the file's name, a dot, the token and ".part". Final names never start with a
  // dot in the cases above, so a temporary name can't be taken for one of them.
  EXPECT_EQ(temporary_download_name("report.csv", "a1b2c3"), ".report.csv.a1b2c3.part");
  // A different token gives a different name, so two downloads of the same file can be written
  // side by side.
  EXPECT_NE(temporary_download_name("report.csv", "a1b2c3"),
            temporary_download_name("report.csv", "a1b2c4"));
}

}  // namespace
}  // namespace tavelmir::platform
