// A COM handler object (completion or event handler) that forwards Invoke to a function.
#pragma once

#include <functional>
#include <utility>

#include "platform/win32/com_object.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/webview2.h"

namespace tavelmir::platform::win32 {

template <class Interface, const IID& InterfaceId, class... Args>
class ComCallback final
    : public ComObject<ComCallback<Interface, InterfaceId, Args...>, Interface> {
 public:
  using Function = std::function<HRESULT(Args...)>;

  static ComPtr<Interface> create(Function function) {
    return ComPtr<Interface>::adopt(new ComCallback(std::move(function)));
  }

  bool implements(REFIID iid) const { return IsEqualIID(iid, InterfaceId); }
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return function_(args...); }

 private:
  friend class ComObject<ComCallback, Interface>;
  explicit ComCallback(Function function) : function_(std::move(function)) {}
  ~ComCallback() = default;

  Function function_;
};

using EnvironmentCompletedHandler =
    ComCallback<wv2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                wv2::IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
                wv2::ICoreWebView2Environment*>;
using ControllerCompletedHandler =
    ComCallback<wv2::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                wv2::IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT,
                wv2::ICoreWebView2Controller*>;
using NavigationStartingHandler =
    ComCallback<wv2::ICoreWebView2NavigationStartingEventHandler,
                wv2::IID_ICoreWebView2NavigationStartingEventHandler, wv2::ICoreWebView2*,
                wv2::ICoreWebView2NavigationStartingEventArgs*>;
using NavigationCompletedHandler =
    ComCallback<wv2::ICoreWebView2NavigationCompletedEventHandler,
                wv2::IID_ICoreWebView2NavigationCompletedEventHandler, wv2::ICoreWebView2*,
                wv2::ICoreWebView2NavigationCompletedEventArgs*>;
using DownloadStartingHandler =
    ComCallback<wv2::ICoreWebView2DownloadStartingEventHandler,
                wv2::IID_ICoreWebView2DownloadStartingEventHandler, wv2::ICoreWebView2*,
                wv2::ICoreWebView2DownloadStartingEventArgs*>;
using WebMessageReceivedHandler =
    ComCallback<wv2::ICoreWebView2WebMessageReceivedEventHandler,
                wv2::IID_ICoreWebView2WebMessageReceivedEventHandler, wv2::ICoreWebView2*,
                wv2::ICoreWebView2WebMessageReceivedEventArgs*>;
using FrameCreatedHandler =
    ComCallback<wv2::ICoreWebView2FrameCreatedEventHandler,
                wv2::IID_ICoreWebView2FrameCreatedEventHandler, wv2::ICoreWebView2*,
                wv2::ICoreWebView2FrameCreatedEventArgs*>;
using ChildFrameCreatedHandler =
    ComCallback<wv2::ICoreWebView2FrameChildFrameCreatedEventHandler,
                wv2::IID_ICoreWebView2FrameChildFrameCreatedEventHandler, wv2::ICoreWebView2Frame*,
                wv2::ICoreWebView2FrameCreatedEventArgs*>;
using FrameWebMessageReceivedHandler =
    ComCallback<wv2::ICoreWebView2FrameWebMessageReceivedEventHandler,
                wv2::IID_ICoreWebView2FrameWebMessageReceivedEventHandler, wv2::ICoreWebView2Frame*,
                wv2::ICoreWebView2WebMessageReceivedEventArgs*>;
using ScriptAddedHandler =
    ComCallback<wv2::ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                wv2::IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT,
                LPCWSTR>;
using LaunchingExternalUriSchemeHandler =
    ComCallback<wv2::ICoreWebView2LaunchingExternalUriSchemeEventHandler,
                wv2::IID_ICoreWebView2LaunchingExternalUriSchemeEventHandler, wv2::ICoreWebView2*,
                wv2::ICoreWebView2LaunchingExternalUriSchemeEventArgs*>;
using AcceleratorKeyPressedHandler =
    ComCallback<wv2::ICoreWebView2AcceleratorKeyPressedEventHandler,
                wv2::IID_ICoreWebView2AcceleratorKeyPressedEventHandler,
                wv2::ICoreWebView2Controller*, wv2::ICoreWebView2AcceleratorKeyPressedEventArgs*>;
using MoveFocusRequestedHandler =
    ComCallback<wv2::ICoreWebView2MoveFocusRequestedEventHandler,
                wv2::IID_ICoreWebView2MoveFocusRequestedEventHandler, wv2::ICoreWebView2Controller*,
                wv2::ICoreWebView2MoveFocusRequestedEventArgs*>;
using ProcessFailedHandler =
    ComCallback<wv2::ICoreWebView2ProcessFailedEventHandler,
                wv2::IID_ICoreWebView2ProcessFailedEventHandler, wv2::ICoreWebView2*,
                wv2::ICoreWebView2ProcessFailedEventArgs*>;
using DocumentTitleChangedHandler =
    ComCallback<wv2::ICoreWebView2DocumentTitleChangedEventHandler,
                wv2::IID_ICoreWebView2DocumentTitleChangedEventHandler, wv2::ICoreWebView2*,
                IUnknown*>;
using NotificationReceivedHandler =
    ComCallback<wv2::ICoreWebView2NotificationReceivedEventHandler,
                wv2::IID_ICoreWebView2NotificationReceivedEventHandler, wv2::ICoreWebView2*,
                wv2::ICoreWebView2NotificationReceivedEventArgs*>;
using NewWindowRequestedHandler =
    ComCallback<wv2::ICoreWebView2NewWindowRequestedEventHandler,
                wv2::IID_ICoreWebView2NewWindowRequestedEventHandler, wv2::ICoreWebView2*,
                wv2::ICoreWebView2NewWindowRequestedEventArgs*>;
using PermissionRequestedHandler =
    ComCallback<wv2::ICoreWebView2PermissionRequestedEventHandler,
                wv2::IID_ICoreWebView2PermissionRequestedEventHandler, wv2::ICoreWebView2*,
                wv2::ICoreWebView2PermissionRequestedEventArgs*>;
using ScreenCaptureStartingHandler =
    ComCallback<wv2::ICoreWebView2ScreenCaptureStartingEventHandler,
                wv2::IID_ICoreWebView2ScreenCaptureStartingEventHandler, wv2::ICoreWebView2*,
                wv2::ICoreWebView2ScreenCaptureStartingEventArgs*>;

}  // namespace tavelmir::platform::win32
