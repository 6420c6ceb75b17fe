#include "platform/win32/window_theme.h"

#include <gtest/gtest.h>

#include <optional>

namespace tavelmir::platform::win32 {
namespace {

constexpr const wchar_t* PERSONALIZE_KEY =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// Sets the user's "apps use light theme" choice for one test and puts the old one back.
class AppsTheme : public testing::Test {
 protected:
  void SetUp() override {
    DWORD size = sizeof(saved_);
    had_value_ = RegGetValueW(HKEY_CURRENT_USER, PERSONALIZE_KEY, L"AppsUseLightTheme",
                              RRF_RT_REG_DWORD, nullptr, &saved_, &size) == ERROR_SUCCESS;
  }
  void TearDown() override {
    if (had_value_) {
      set_light(saved_);
    } else {
      RegDeleteKeyValueW(HKEY_CURRENT_USER, PERSONALIZE_KEY, L"AppsUseLightTheme");
    }
  }
  static void set_light(DWORD light) {
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, PERSONALIZE_KEY, L"AppsUseLightTheme", REG_DWORD,
                              &light, sizeof(light)),
              ERROR_SUCCESS);
  }

  DWORD saved_ = 1;
  bool had_value_ = false;
};

TEST_F(AppsTheme, AWindowWithoutADeclaredThemeFollowsTheUsersChoice) {
  set_light(0);
  EXPECT_TRUE(wants_dark_frame(std::nullopt));
  set_light(1);
  EXPECT_FALSE(wants_dark_frame(std::nullopt));
}

TEST_F(AppsTheme, ADeclaredThemeWins) {
  set_light(0);
  EXPECT_FALSE(wants_dark_frame(config::Theme::Light));
  set_light(1);
  EXPECT_TRUE(wants_dark_frame(config::Theme::Dark));
}

TEST_F(AppsTheme, NoChoiceMeansLight) {
  RegDeleteKeyValueW(HKEY_CURRENT_USER, PERSONALIZE_KEY, L"AppsUseLightTheme");
  EXPECT_FALSE(wants_dark_frame(std::nullopt));
}

TEST(ThemeChange, IsTheImmersiveColourSetBroadcast) {
  EXPECT_TRUE(is_theme_change(WM_SETTINGCHANGE, reinterpret_cast<LPARAM>(L"ImmersiveColorSet")));
  EXPECT_FALSE(is_theme_change(WM_SETTINGCHANGE, reinterpret_cast<LPARAM>(L"intl")));
  EXPECT_FALSE(is_theme_change(WM_SETTINGCHANGE, 0));
  EXPECT_FALSE(is_theme_change(WM_SIZE, reinterpret_cast<LPARAM>(L"ImmersiveColorSet")));
}

}  // namespace
}  // namespace tavelmir::platform::win32
