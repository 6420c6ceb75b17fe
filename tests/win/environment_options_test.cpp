/*
 * Checks how a window declaration becomes the browser's command line, and how environment settings
 * reach the WebView2 loader through a COM options object. The argument tests fill a
 * WindowDeclaration and examine the string from browser_arguments, first whole against a table,
 * then switch by switch. The options tests build an object with make_environment_options and read
 * it back through the interface's getters. Each test makes its own objects, so their order does
 * not matter.
 */
#include "platform/win32/environment_options.h"

#include <gtest/gtest.h>
#include <objbase.h>

#include <optional>
#include <sstream>
#include <string>

#include "util/handles_win.h"

namespace tavelmir::platform::win32 {
namespace {

// For declared_arguments, absent and empty differ: nullopt yields the default switches, while ""
// yields an empty command line.
struct ArgumentsCase {
  const char* name;
  std::optional<std::string> declared_arguments;
  std::optional<std::string> proxy;
  std::string expected;
};

class BrowserArguments : public testing::TestWithParam<ArgumentsCase> {};

TEST_P(BrowserArguments, FollowTheDeclaration) {
  config::WindowDeclaration declaration;
  declaration.additional_browser_args = GetParam().declared_arguments;
  declaration.proxy_url = GetParam().proxy;
  EXPECT_EQ(browser_arguments(declaration), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrowserArguments,
    testing::Values(
        ArgumentsCase{"Default", std::nullopt, std::nullopt,
                      "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection"},
        // Declared arguments replace everything, the default switches included.
        ArgumentsCase{"Declared", "--lang=de", "http://proxy.example:8080", "--lang=de"},
        ArgumentsCase{"DeclaredEmpty", "", std::nullopt, ""},
        ArgumentsCase{"HttpProxy", std::nullopt, "http://proxy.example:8080",
                      "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection"
                      " --proxy-server=http://proxy.example:8080"},
        ArgumentsCase{"HttpProxyDefaultPort", std::nullopt, "http://proxy.example",
                      "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection"
                      " --proxy-server=http://proxy.example:80"},
        ArgumentsCase{"SocksProxy", std::nullopt, "socks5://127.0.0.1:1080",
                      "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection"
                      " --proxy-server=socks5://127.0.0.1:1080"},
        ArgumentsCase{"UnsupportedProxyScheme", std::nullopt, "ftp://proxy.example:21",
                      "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection"},
        ArgumentsCase{"ProxyThatIsNoUrl", std::nullopt, "not a proxy",
                      "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection"}),
    [](const auto& info) { return std::string(info.param.name); });

// The switches the shell itself gives the browser, with or without a proxy, are the
// feature switches and the proxy and nothing else: no switch that grants media, notifications
// or other permissions, fakes their prompts, or treats another origin as secure.
TEST(ShellBrowserSwitches, GrantNoPermission) {
  for (const std::optional<std::string>& proxy :
       {std::optional<std::string>(), std::optional<std::string>("http://proxy.example:8080"),
        std::optional<std::string>("socks5://127.0.0.1:1080")}) {
    config::WindowDeclaration declaration;
    declaration.proxy_url = proxy;
    // Extraction splits at whitespace, which works as long as no switch value contains a space.
    std::istringstream switches(browser_arguments(declaration));
    for (std::string argument; switches >> argument;) {
      const std::string name = argument.substr(0, argument.find('='));
      EXPECT_TRUE(name == "--disable-features" || name == "--proxy-server") << argument;
      if (name == "--disable-features") {
        EXPECT_EQ(argument, "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection");
      }
    }
  }
}

// Calls one string getter and copies the result before the owner frees the getter's allocation. A
// null result becomes "<null>", so it cannot pass for an empty string.
std::wstring read(
    HRESULT (STDMETHODCALLTYPE wv2::ICoreWebView2EnvironmentOptions::*getter)(LPWSTR*),
    wv2::ICoreWebView2EnvironmentOptions& options) {
  util::CoTaskMemory<wchar_t> value;
  EXPECT_EQ((options.*getter)(value.put()), S_OK);
  return value ? value.get() : L"<null>";
}

TEST(EnvironmentOptions, HandTheSettingsToTheLoaderAsCallerOwnedCopies) {
  EnvironmentSettings settings;
  settings.additional_browser_arguments = L"--disable-features=msWebOOUI";
  settings.language = L"de-CH";
  auto options = make_environment_options(settings);
  ASSERT_TRUE(options);
  using Options = wv2::ICoreWebView2EnvironmentOptions;
  EXPECT_EQ(read(&Options::get_AdditionalBrowserArguments, *options),
            L"--disable-features=msWebOOUI");
  EXPECT_EQ(read(&Options::get_Language, *options), L"de-CH");
  // The settings above name no version, so this value comes from a default.
  EXPECT_EQ(read(&Options::get_TargetCompatibleBrowserVersion, *options), L"143.0.3650.58");
  // Starts as TRUE so that a getter that succeeds without writing its result fails the check
  // below.
  BOOL single_sign_on = TRUE;
  EXPECT_EQ(options->get_AllowSingleSignOnUsingOSPrimaryAccount(&single_sign_on), S_OK);
  EXPECT_FALSE(single_sign_on);

  // The loader may change them; a null string reads back empty.
  EXPECT_EQ(options->put_Language(nullptr), S_OK);
  EXPECT_EQ(read(&Options::get_Language, *options), L"");
  EXPECT_EQ(options->get_Language(nullptr), E_POINTER);
}

TEST(EnvironmentOptions, AnswerOnlyForTheirOwnInterface) {
  auto options = make_environment_options(EnvironmentSettings{});
  EXPECT_TRUE(options.query<IUnknown>(IID_IUnknown));
  EXPECT_TRUE(options.query<wv2::ICoreWebView2EnvironmentOptions>(
      wv2::IID_ICoreWebView2EnvironmentOptions));
  // An interface the object does not implement must give an empty pointer.
  EXPECT_FALSE(options.query<IUnknown>(wv2::IID_ICoreWebView2Settings));
}

TEST(UserDefaultUiLanguage, IsALocaleName) {
  const std::wstring language = user_default_ui_language();
  ASSERT_FALSE(language.empty());
  // The language depends on the machine, so only its form is checked: "de-CH" passes, "de_CH" does
  // not.
  EXPECT_EQ(language.find_first_of(L" _\\/"), std::wstring::npos) << language.size();
}

}  // namespace
}  // namespace tavelmir::platform::win32
