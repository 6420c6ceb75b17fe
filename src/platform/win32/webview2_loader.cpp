#include "platform/win32/webview2_loader.h"

#include <windows.h>

#include <memory>
#include <optional>

#include "platform/win32/com_callback.h"
#include "platform/win32/message_pump.h"
#include "util/handles_win.h"
#include "util/module_path_win.h"
#include "util/system_error.h"
#include "util/text_win.h"

namespace tavelmir::platform::win32 {
namespace {

std::optional<std::wstring> executable_folder() {
  auto path = util::module_path();
  if (!path) return std::nullopt;
  const std::size_t separator = path->find_last_of(L"\\/");
  if (separator == std::wstring::npos) return std::nullopt;
  return path->substr(0, separator + 1);
}

// The loader stays loaded for the life of the process: the WebView2 objects it hands out
// run its code until the very end.
HMODULE load_loader() {
  const auto folder = executable_folder();
  if (!folder) return nullptr;
  return LoadLibraryW((*folder + wv2::LOADER_DLL_NAME).c_str());
}

bool means_missing_runtime(HRESULT result) {
  return result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}

EnvironmentFailure failure_from(HRESULT result) {
  if (means_missing_runtime(result)) return {true, "no WebView2 runtime is installed"};
  return {false, util::system_error("cannot create the WebView2 environment", result).message};
}

struct PendingEnvironment {
  bool done = false;
  HRESULT result = E_FAIL;
  ComPtr<wv2::ICoreWebView2Environment> environment;
};

}  // namespace

std::string runtime_version() {
  HMODULE loader = load_loader();
  if (loader == nullptr) return {};
  using VersionFunction = HRESULT(STDAPICALLTYPE*)(PCWSTR browser_folder, LPWSTR * version);
  auto version_of = reinterpret_cast<VersionFunction>(reinterpret_cast<void*>(
      GetProcAddress(loader, "GetAvailableCoreWebView2BrowserVersionString")));
  if (version_of == nullptr) return {};
  util::CoTaskMemory<wchar_t> version;
  if (FAILED(version_of(nullptr, version.put())) || !version) return {};
  return util::to_utf8(version.get());
}

std::expected<ComPtr<wv2::ICoreWebView2Environment>, EnvironmentFailure> create_environment(
    const EnvironmentSettings& settings) {
  HMODULE loader = load_loader();
  if (loader == nullptr) {
    return std::unexpected(EnvironmentFailure{true, "WebView2Loader.dll cannot be loaded"});
  }
  auto create = reinterpret_cast<wv2::CreateCoreWebView2EnvironmentWithOptionsFunction>(
      reinterpret_cast<void*>(GetProcAddress(loader, wv2::CREATE_ENVIRONMENT_EXPORT)));
  if (create == nullptr) {
    return std::unexpected(
        EnvironmentFailure{false, "WebView2Loader.dll does not export the environment factory"});
  }

  auto options = make_environment_options(settings);
  // Shared with the handler, which may outlive this call if the loop is told to quit.
  auto pending = std::make_shared<PendingEnvironment>();
  auto handler = EnvironmentCompletedHandler::create(
      [pending](HRESULT result, wv2::ICoreWebView2Environment* environment) {
        pending->done = true;
        pending->result = result;
        pending->environment = ComPtr<wv2::ICoreWebView2Environment>::share(environment);
        return S_OK;
      });
  const wchar_t* user_data =
      settings.user_data_folder ? settings.user_data_folder->c_str() : nullptr;
  if (const HRESULT started = create(nullptr, user_data, options.get(), handler.get());
      FAILED(started)) {
    return std::unexpected(failure_from(started));
  }
  if (!dispatch_messages_until([&pending] { return pending->done; })) {
    return std::unexpected(
        EnvironmentFailure{false, "the event loop ended while WebView2 was starting"});
  }
  if (FAILED(pending->result)) return std::unexpected(failure_from(pending->result));
  if (!pending->environment) {
    return std::unexpected(EnvironmentFailure{false, "WebView2 returned no environment"});
  }
  return std::move(pending->environment);
}

}  // namespace tavelmir::platform::win32
