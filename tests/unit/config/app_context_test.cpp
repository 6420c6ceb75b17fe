#include <gtest/gtest.h>

#include <string>

#include "config/build_app_context.h"
#include "config/default_window_icon.h"
#include "tavelmir/build_settings.h"

namespace tavelmir::config {
namespace {

const AppContext& shipped_context() {
  static const AppContext context = [] {
    auto built = build_app_context();
    if (!built) ADD_FAILURE() << built.error().message;
    return built.value_or(AppContext{});
  }();
  return context;
}

std::string service_root() { return std::string(build::SERVICE_ORIGIN) + "/"; }

TEST(AppContext, HoldsExactlyTheMainWindowDeclaration) {
  const auto& windows = shipped_context().config.windows;
  ASSERT_EQ(windows.size(), 1u);
  const WindowDeclaration& main = windows.front();

  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.title, "Tavelmir");
  EXPECT_EQ(main.start_url.href(), service_root());
  EXPECT_EQ(main.size, (LogicalSize{1280, 800}));
  EXPECT_EQ(main.min_size, (LogicalSize{900, 600}));
  EXPECT_EQ(main.max_size, std::nullopt);
  EXPECT_EQ(main.position, std::nullopt);
  EXPECT_EQ(main.background_color, (Rgba{0x0D, 0x0E, 0x16, 0xFF}));
  EXPECT_EQ(main.theme, std::nullopt);
  EXPECT_EQ(main.user_agent, std::nullopt);
  EXPECT_EQ(main.proxy_url, std::nullopt);
  EXPECT_EQ(main.additional_browser_args, std::nullopt);
  EXPECT_EQ(main.data_directory, std::nullopt);
  EXPECT_EQ(main.scroll_bar_style, ScrollBarStyle::Default);
}

struct Switch {
  const char* name;
  bool WindowDeclaration::*member;
  bool expected;
};

class MainWindowSwitch : public ::testing::TestWithParam<Switch> {};

TEST_P(MainWindowSwitch, HasItsDeclaredValue) {
  const auto& windows = shipped_context().config.windows;
  ASSERT_FALSE(windows.empty());
  EXPECT_EQ(windows.front().*GetParam().member, GetParam().expected) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, MainWindowSwitch,
    ::testing::Values(
        Switch{"create_at_startup", &WindowDeclaration::create_at_startup, false},
        Switch{"centered", &WindowDeclaration::centered, false},
        Switch{"visible", &WindowDeclaration::visible, false},
        Switch{"focus_on_show", &WindowDeclaration::focus_on_show, true},
        Switch{"focusable", &WindowDeclaration::focusable, true},
        Switch{"resizable", &WindowDeclaration::resizable, true},
        Switch{"maximizable", &WindowDeclaration::maximizable, true},
        Switch{"minimizable", &WindowDeclaration::minimizable, true},
        Switch{"closable", &WindowDeclaration::closable, true},
        Switch{"decorations", &WindowDeclaration::decorations, true},
        Switch{"shadow", &WindowDeclaration::shadow, true},
        Switch{"fullscreen", &WindowDeclaration::fullscreen, false},
        Switch{"maximized", &WindowDeclaration::maximized, false},
        Switch{"transparent", &WindowDeclaration::transparent, false},
        Switch{"always_on_top", &WindowDeclaration::always_on_top, false},
        Switch{"always_on_bottom", &WindowDeclaration::always_on_bottom, false},
        Switch{"visible_on_all_workspaces", &WindowDeclaration::visible_on_all_workspaces, false},
        Switch{"skip_taskbar", &WindowDeclaration::skip_taskbar, false},
        Switch{"content_protected", &WindowDeclaration::content_protected, false},
        Switch{"drag_drop_enabled", &WindowDeclaration::drag_drop_enabled, true},
        Switch{"zoom_hotkeys_enabled", &WindowDeclaration::zoom_hotkeys_enabled, false},
        Switch{"incognito", &WindowDeclaration::incognito, false},
        Switch{"devtools", &WindowDeclaration::devtools, false},
        Switch{"use_https_scheme", &WindowDeclaration::use_https_scheme, false},
        Switch{"browser_extensions_enabled", &WindowDeclaration::browser_extensions_enabled, false},
        Switch{"javascript_enabled", &WindowDeclaration::javascript_enabled, true},
        Switch{"link_previews_enabled", &WindowDeclaration::link_previews_enabled, true},
        Switch{"general_autofill_enabled", &WindowDeclaration::general_autofill_enabled, true}),
    [](const ::testing::TestParamInfo<Switch>& info) { return std::string(info.param.name); });

TEST(AppContext, IdentityAndPackage) {
  const AppContext& context = shipped_context();
  EXPECT_EQ(context.config.display_name, "Tavelmir");
  EXPECT_EQ(context.config.version, "0.1.0");
  EXPECT_EQ(context.config.identifier, "app.tavelmir.desktop");
  EXPECT_EQ(context.package.name, "Tavelmir");
  EXPECT_EQ(context.package.version, (SemanticVersion{0, 1, 0, {}, {}}));
  EXPECT_EQ(context.package.maker, "Tavelmir Studios");
  EXPECT_EQ(context.package.description, "Desktop shell for Tavelmir");
  EXPECT_EQ(context.package.package_name, "tavelmir-desktop");
}

TEST(AppContext, TheFrontEndLocationsAreTheRootOfTheServiceOrigin) {
  const ShellConfig& config = shipped_context().config;
  EXPECT_EQ(config.frontend_dist.href(), service_root());
  EXPECT_EQ(config.dev_url.href(), service_root());
  EXPECT_EQ(config.frontend_dist, config.windows.at(0).start_url);
}

TEST(AppContext, OnlyTheDeepLinkFacilityHasSettings) {
  const auto& settings = shipped_context().config.facility_settings;
  ASSERT_EQ(settings.size(), 1u);
  const auto deep_link = settings.find("deep-link");
  ASSERT_NE(deep_link, settings.end());
  EXPECT_EQ(deep_link->second, nlohmann::json::parse(R"({"desktop":{"schemes":["tavelmir"]}})"));
  EXPECT_EQ(settings.find("window-state"), settings.end());
  EXPECT_EQ(settings.find("single-instance"), settings.end());
}

TEST(AppContext, GrantsNothingEmbedsNothingAndInjectsNothing) {
  const AppContext& context = shipped_context();
  EXPECT_EQ(context.permissions, PermissionSet{});
  EXPECT_TRUE(context.asset_table.empty());
  EXPECT_EQ(context.bridge, BridgeArrangement::Direct);
  EXPECT_TRUE(context.page_scripts.empty());
  EXPECT_FALSE(context.tray_icon.has_value());
  const SecuritySettings& security = context.config.security;
  EXPECT_FALSE(security.content_security_policy);
  EXPECT_FALSE(security.dev_content_security_policy);
  EXPECT_FALSE(security.freeze_prototype);
  EXPECT_FALSE(security.asset_protocol_enabled);
  EXPECT_TRUE(security.capabilities.empty());
  EXPECT_TRUE(security.extra_headers.empty());
}

TEST(AppContext, ListsTheIconSources) {
  EXPECT_EQ(
      shipped_context().config.icon_sources,
      (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                "icons/icon.icns", "icons/icon.ico"}));
}

TEST(AppContext, TheWindowIconIsOpaque32By32WithBackgroundCorners) {
  const RgbaImage& icon = shipped_context().default_window_icon;
  ASSERT_EQ(icon.width, 32u);
  ASSERT_EQ(icon.height, 32u);
  ASSERT_EQ(icon.rgba.size(), 4096u);
  for (std::size_t pixel = 0; pixel < 1024; ++pixel) {
    ASSERT_EQ(icon.rgba[pixel * 4 + 3], 0xFF) << "pixel " << pixel;
  }
  for (std::size_t corner : {0u, 31u, 31u * 32u, 32u * 32u - 1u}) {
    EXPECT_EQ(icon.rgba[corner * 4], 0x0D) << "corner " << corner;
    EXPECT_EQ(icon.rgba[corner * 4 + 1], 0x0E) << "corner " << corner;
    EXPECT_EQ(icon.rgba[corner * 4 + 2], 0x16) << "corner " << corner;
  }
  // Not a flat square: something is drawn in the middle.
  EXPECT_NE(icon.rgba[(16 * 32 + 16) * 4], 0x0D);
  // The context refers to the program's pixels rather than a copy.
  EXPECT_EQ(icon.rgba.data(), default_window_icon().rgba.data());
}

TEST(AppContext, AnOriginThatIsNoURLIsAnErrorThatNamesIt) {
  for (std::string_view origin : {"not a url", "https://"}) {
    auto built = build_app_context(origin);
    ASSERT_FALSE(built) << origin;
    EXPECT_NE(built.error().message.find("'" + std::string(origin) + "' does not parse as a URL"),
              std::string::npos)
        << built.error().message;
  }
}

TEST(AppContext, AnotherOriginMovesEveryFrontEndLocation) {
  auto built = build_app_context("https://localhost:47443");
  ASSERT_TRUE(built) << built.error().message;
  EXPECT_EQ(built->config.windows.at(0).start_url.href(), "https://localhost:47443/");
  EXPECT_EQ(built->config.frontend_dist.href(), "https://localhost:47443/");
  EXPECT_EQ(built->config.dev_url.href(), "https://localhost:47443/");
}

}  // namespace
}  // namespace tavelmir::config
