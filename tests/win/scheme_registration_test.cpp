// The per-user scheme registration functions against the real registry, under a scheme of
// the test's own so that the program's "tavelmir" entries stay untouched.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "support/registry.h"
// The shell headers after windows.h.
#include "services/executable_path_win.h"
#include "services/scheme_registration.h"
#include "util/text_win.h"

namespace tavelmir::test {
namespace {

constexpr std::string_view SCHEME = "tavelmir-registration-test";
constexpr const wchar_t* WIDE_SCHEME = L"tavelmir-registration-test";
constexpr std::string_view IDENTIFIER = "app.tavelmir.desktop";

std::wstring user_key() { return std::wstring(L"Software\\Classes\\") + WIDE_SCHEME; }

class SchemeRegistration : public testing::Test {
 protected:
  void SetUp() override {
    delete_registry_tree(HKEY_CURRENT_USER, user_key());
    delete_registry_tree(HKEY_CLASSES_ROOT, WIDE_SCHEME);
  }

  std::optional<RegistryTree> entries() const {
    return read_registry_tree(HKEY_CURRENT_USER, user_key());
  }

  // What is there before the test is put back after it.
  RegistryRestorer user_{HKEY_CURRENT_USER, user_key()};
  RegistryRestorer classes_root_{HKEY_CLASSES_ROOT, WIDE_SCHEME};
};

TEST_F(SchemeRegistration, WritesThreeKeysAndFourStringValues) {
  const std::string executable = services::plain_executable_path();
  ASSERT_TRUE(services::register_scheme(SCHEME, IDENTIFIER, executable));
  const auto written = entries();
  EXPECT_EQ(written, expected_scheme_entries(util::to_utf16(executable))) << describe(written);
  ASSERT_TRUE(written.has_value());
  // Sizes count the terminating NUL: the empty string takes two bytes.
  EXPECT_EQ(written->at(L"").at(L"URL Protocol").data.size(), 2u);
  EXPECT_EQ(written->at(L"").at(L"").data.size(),
            (std::wstring_view(L"URL:app.tavelmir.desktop protocol").size() + 1) * 2);
  // Nothing machine-wide.
  EXPECT_FALSE(registry_key_exists(HKEY_LOCAL_MACHINE, user_key()));
}

TEST_F(SchemeRegistration, StoresAnyExecutablePathAsUtf16) {
  const std::string executable =
      "C:\\Programme\\T\xC3\xA4velmir \xE2\x9C\x93\\tavelmir-desktop.exe";
  ASSERT_TRUE(services::register_scheme(SCHEME, IDENTIFIER, executable));
  const auto written = entries();
  EXPECT_EQ(written,
            expected_scheme_entries(L"C:\\Programme\\T\u00E4velmir \u2713\\tavelmir-desktop.exe"))
      << describe(written);
}

TEST_F(SchemeRegistration, WritingTwiceLeavesTheSameEntries) {
  const std::string executable = services::plain_executable_path();
  ASSERT_TRUE(services::register_scheme(SCHEME, IDENTIFIER, executable));
  const auto once = entries();
  ASSERT_TRUE(services::register_scheme(SCHEME, IDENTIFIER, executable));
  EXPECT_EQ(entries(), once) << describe(entries());
}

TEST_F(SchemeRegistration, WritingForAnotherExecutableReplacesBothPaths) {
  ASSERT_TRUE(services::register_scheme(SCHEME, IDENTIFIER, "C:\\Old\\tavelmir-desktop.exe"));
  ASSERT_TRUE(services::register_scheme(SCHEME, IDENTIFIER, "D:\\New\\tavelmir-desktop.exe"));
  EXPECT_EQ(entries(), expected_scheme_entries(L"D:\\New\\tavelmir-desktop.exe"))
      << describe(entries());
}

TEST_F(SchemeRegistration, IsRegisteredOnlyForTheSameExecutable) {
  const std::string executable = services::plain_executable_path();
  struct Case {
    const char* name;
    std::optional<std::string> registered;  // none: no entries at all
    bool answer;
  };
  const Case cases[] = {
      {"this executable", executable, true},
      {"another executable", "C:\\Elsewhere\\tavelmir-desktop.exe", false},
      {"the same path in another case", "C:\\ELSEWHERE\\TAVELMIR-DESKTOP.EXE", false},
      {"no entries", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    delete_registry_tree(HKEY_CURRENT_USER, user_key());
    if (c.registered) {
      ASSERT_TRUE(services::register_scheme(SCHEME, IDENTIFIER, *c.registered));
    }
    // The function reads through HKEY_CLASSES_ROOT, which shows the per-user entries.
    ClassesRootMirror view(WIDE_SCHEME);
    const auto registered = services::is_scheme_registered(SCHEME, executable);
    ASSERT_TRUE(registered.has_value()) << registered.error().message;
    EXPECT_EQ(*registered, c.answer);
  }
}

TEST_F(SchemeRegistration, IsNotRegisteredWithoutAnOpenCommand) {
  const std::string executable = services::plain_executable_path();
  ASSERT_TRUE(services::register_scheme(SCHEME, IDENTIFIER, executable));
  delete_registry_tree(HKEY_CURRENT_USER, user_key() + L"\\shell");
  ClassesRootMirror view(WIDE_SCHEME);
  const auto registered = services::is_scheme_registered(SCHEME, executable);
  ASSERT_TRUE(registered.has_value()) << registered.error().message;
  EXPECT_FALSE(*registered);
}

TEST_F(SchemeRegistration, UnregisterRemovesEverythingAndSucceedsWhenNothingIsThere) {
  const std::string executable = services::plain_executable_path();
  ASSERT_TRUE(services::register_scheme(SCHEME, IDENTIFIER, executable));
  {
    ClassesRootMirror view(WIDE_SCHEME);
    ASSERT_TRUE(services::unregister_scheme(SCHEME));
    EXPECT_FALSE(registry_key_exists(HKEY_CURRENT_USER, user_key()));
    // Under Wine the merged view is a copy among the machine's classes; that goes too.
    EXPECT_FALSE(registry_key_exists(HKEY_CLASSES_ROOT, WIDE_SCHEME));
    const auto registered = services::is_scheme_registered(SCHEME, executable);
    ASSERT_TRUE(registered.has_value()) << registered.error().message;
    EXPECT_FALSE(*registered);
  }
  EXPECT_TRUE(services::unregister_scheme(SCHEME));
  EXPECT_FALSE(registry_key_exists(HKEY_CURRENT_USER, user_key()));
}

TEST_F(SchemeRegistration, PlainExecutablePathIsTheRunningProgram) {
  wchar_t module[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
  ASSERT_GT(length, 0u);
  const std::string path = services::plain_executable_path();
  EXPECT_EQ(util::to_utf16(path), std::wstring(module, length));
  EXPECT_TRUE(std::filesystem::is_regular_file(util::to_utf16(path)));
  EXPECT_TRUE(path.ends_with("win_scheme_registration.exe")) << path;
  EXPECT_FALSE(path.starts_with("\\\\?\\")) << path;
}

}  // namespace
}  // namespace tavelmir::test
