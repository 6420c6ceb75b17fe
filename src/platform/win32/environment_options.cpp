#include "platform/win32/environment_options.h"

#include <objbase.h>
#include <winnls.h>

#include <cstring>

#include "platform/win32/com_object.h"
#include "url/url.h"

namespace tavelmir::platform::win32 {
namespace {

// A copy the caller frees with CoTaskMemFree, as the WebView2 string convention asks.
HRESULT copy_out(const std::wstring& text, LPWSTR* out) {
  if (out == nullptr) return E_POINTER;
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc(bytes));
  if (copy == nullptr) return E_OUTOFMEMORY;
  std::memcpy(copy, text.c_str(), bytes);
  *out = copy;
  return S_OK;
}

std::wstring copy_in(LPCWSTR value) { return value != nullptr ? std::wstring(value) : L""; }

class EnvironmentOptions final
    : public ComObject<EnvironmentOptions, wv2::ICoreWebView2EnvironmentOptions> {
 public:
  explicit EnvironmentOptions(const EnvironmentSettings& settings)
      : arguments_(settings.additional_browser_arguments),
        language_(settings.language),
        version_(settings.target_compatible_browser_version) {}

  bool implements(REFIID iid) const {
    return IsEqualIID(iid, wv2::IID_ICoreWebView2EnvironmentOptions);
  }

  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
    return copy_out(arguments_, value);
  }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
    arguments_ = copy_in(value);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override {
    return copy_out(language_, value);
  }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override {
    language_ = copy_in(value);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    return copy_out(version_, value);
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
    version_ = copy_in(value);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
    if (allow == nullptr) return E_POINTER;
    *allow = allow_single_sign_on_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override {
    allow_single_sign_on_ = allow;
    return S_OK;
  }

 private:
  friend class ComObject<EnvironmentOptions, wv2::ICoreWebView2EnvironmentOptions>;
  ~EnvironmentOptions() = default;

  std::wstring arguments_;
  std::wstring language_;
  std::wstring version_;
  BOOL allow_single_sign_on_ = FALSE;
};

std::string proxy_argument(std::string_view proxy) {
  auto parsed = url::parse(proxy);
  if (!parsed || !parsed->has_host() || parsed->hostname().empty()) return {};
  std::string_view prefix;
  std::uint16_t port = 0;
  if (parsed->scheme() == "http") {
    prefix = "http://";
    port = parsed->port().value_or(80);
  } else if (parsed->scheme() == "socks5") {
    prefix = "socks5://";
    port = parsed->port().value_or(1080);
  } else {
    return {};
  }
  return " --proxy-server=" + std::string(prefix) + std::string(parsed->hostname()) + ":" +
         std::to_string(port);
}

}  // namespace

std::string browser_arguments(const config::WindowDeclaration& declaration) {
  if (declaration.additional_browser_args) return *declaration.additional_browser_args;
  std::string arguments = DEFAULT_BROWSER_ARGUMENTS;
  if (declaration.proxy_url) arguments += proxy_argument(*declaration.proxy_url);
  return arguments;
}

std::wstring user_default_ui_language() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  const LCID locale = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
  const int length =
      LCIDToLocaleName(locale, name, LOCALE_NAME_MAX_LENGTH, LOCALE_ALLOW_NEUTRAL_NAMES);
  return length > 1 ? std::wstring(name, static_cast<std::size_t>(length - 1)) : L"";
}

ComPtr<wv2::ICoreWebView2EnvironmentOptions> make_environment_options(
    const EnvironmentSettings& settings) {
  return ComPtr<wv2::ICoreWebView2EnvironmentOptions>::adopt(new EnvironmentOptions(settings));
}

}  // namespace tavelmir::platform::win32
