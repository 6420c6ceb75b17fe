#include <gtest/gtest.h>

#include <cwctype>
#include <filesystem>

#include "util/module_path_win.h"

namespace tavelmir::util {
namespace {

std::wstring lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

TEST(ModulePath, IsTheRunningProgramByDefault) {
  const auto path = module_path();
  ASSERT_TRUE(path.has_value());
  EXPECT_TRUE(lower(*path).ends_with(L"\\win_util.exe"));
  EXPECT_TRUE(std::filesystem::is_regular_file(*path));
}

TEST(ModulePath, NamesTheFileOfALoadedLibrary) {
  const auto path = module_path(GetModuleHandleW(L"kernel32.dll"));
  ASSERT_TRUE(path.has_value());
  EXPECT_TRUE(lower(*path).ends_with(L"\\kernel32.dll"));
}

}  // namespace
}  // namespace tavelmir::util
