// The declarations in webview2.h against Microsoft's WebView2 interface definitions: every
// method the back end calls or implements must sit in the vtable slot that WebView2.idl
// gives it (IUnknown's three methods first), and every interface ID must be Microsoft's.
// The expected slots and IDs below were counted and copied from the IDL by hand, apart
// from the declarations, so that a skipped or misplaced method shows up here.
#include <gtest/gtest.h>
#include <objbase.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "platform/win32/webview2.h"

namespace tavelmir::platform::win32::wv2 {
namespace {

// A stand-in object whose vtable slot N holds a function that returns N. Calling a declared
// method through it reports the slot the declaration puts that method in. The x64 calling
// convention lets these functions ignore whatever arguments the caller passes.
template <std::size_t N>
HRESULT STDMETHODCALLTYPE report_slot() {
  return static_cast<HRESULT>(N);
}

constexpr std::size_t SLOTS = 144;

template <std::size_t... N>
std::array<void*, SLOTS> make_slots(std::index_sequence<N...>) {
  return {reinterpret_cast<void*>(&report_slot<N>)...};
}

struct SlotProbe {
  const void* const* vtable;
};

template <class Interface>
Interface* probe() {
  static const std::array<void*, SLOTS> slots = make_slots(std::make_index_sequence<SLOTS>{});
  static SlotProbe object{slots.data()};
  return reinterpret_cast<Interface*>(&object);
}

struct SlotCase {
  const char* method;
  std::function<HRESULT()> call;
  HRESULT slot;
};

class VtableSlots : public testing::TestWithParam<SlotCase> {};

TEST_P(VtableSlots, MatchTheInterfaceDefinition) {
  EXPECT_EQ(GetParam().call(), GetParam().slot) << GetParam().method;
}

INSTANTIATE_TEST_SUITE_P(
    Declarations, VtableSlots,
    testing::Values(
        SlotCase{"ICoreWebView2Environment::CreateCoreWebView2Controller",
                 [] {
                   return probe<ICoreWebView2Environment>()->CreateCoreWebView2Controller(nullptr,
                                                                                          nullptr);
                 },
                 3},
        SlotCase{"ICoreWebView2Controller::put_IsVisible",
                 [] { return probe<ICoreWebView2Controller>()->put_IsVisible(TRUE); }, 4},
        SlotCase{"ICoreWebView2Controller::put_Bounds",
                 [] { return probe<ICoreWebView2Controller>()->put_Bounds(RECT{}); }, 6},
        SlotCase{"ICoreWebView2Controller::MoveFocus",
                 [] {
                   return probe<ICoreWebView2Controller>()->MoveFocus(
                       COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
                 },
                 12},
        SlotCase{
            "ICoreWebView2Controller::NotifyParentWindowPositionChanged",
            [] { return probe<ICoreWebView2Controller>()->NotifyParentWindowPositionChanged(); },
            23},
        SlotCase{"ICoreWebView2Controller::MoveFocus",
                 [] {
                   return probe<ICoreWebView2Controller>()->MoveFocus(
                       COREWEBVIEW2_MOVE_FOCUS_REASON_NEXT);
                 },
                 12},
        SlotCase{"ICoreWebView2Controller::add_MoveFocusRequested",
                 [] {
                   return probe<ICoreWebView2Controller>()->add_MoveFocusRequested(nullptr,
                                                                                   nullptr);
                 },
                 13},
        SlotCase{
            "ICoreWebView2MoveFocusRequestedEventArgs::get_Reason",
            [] { return probe<ICoreWebView2MoveFocusRequestedEventArgs>()->get_Reason(nullptr); },
            3},
        SlotCase{
            "ICoreWebView2MoveFocusRequestedEventArgs::put_Handled",
            [] { return probe<ICoreWebView2MoveFocusRequestedEventArgs>()->put_Handled(TRUE); }, 5},
        SlotCase{"ICoreWebView2MoveFocusRequestedEventHandler::Invoke",
                 [] {
                   return probe<ICoreWebView2MoveFocusRequestedEventHandler>()->Invoke(nullptr,
                                                                                       nullptr);
                 },
                 3},
        SlotCase{"ICoreWebView2Controller::add_AcceleratorKeyPressed",
                 [] {
                   return probe<ICoreWebView2Controller>()->add_AcceleratorKeyPressed(nullptr,
                                                                                      nullptr);
                 },
                 19},
        SlotCase{"ICoreWebView2Controller::Close",
                 [] { return probe<ICoreWebView2Controller>()->Close(); }, 24},
        SlotCase{"ICoreWebView2Controller::get_CoreWebView2",
                 [] { return probe<ICoreWebView2Controller>()->get_CoreWebView2(nullptr); }, 25},
        SlotCase{
            "ICoreWebView2Controller2::get_DefaultBackgroundColor",
            [] { return probe<ICoreWebView2Controller2>()->get_DefaultBackgroundColor(nullptr); },
            26},
        SlotCase{"ICoreWebView2Controller2::put_DefaultBackgroundColor",
                 [] {
                   return probe<ICoreWebView2Controller2>()->put_DefaultBackgroundColor(
                       COREWEBVIEW2_COLOR{});
                 },
                 27},
        SlotCase{"ICoreWebView2::get_Settings",
                 [] { return probe<ICoreWebView2>()->get_Settings(nullptr); }, 3},
        SlotCase{"ICoreWebView2::get_Source",
                 [] { return probe<ICoreWebView2>()->get_Source(nullptr); }, 4},
        SlotCase{"ICoreWebView2::Navigate",
                 [] { return probe<ICoreWebView2>()->Navigate(nullptr); }, 5},
        SlotCase{"ICoreWebView2::NavigateToString",
                 [] { return probe<ICoreWebView2>()->NavigateToString(nullptr); }, 6},
        SlotCase{"ICoreWebView2::ExecuteScript",
                 [] { return probe<ICoreWebView2>()->ExecuteScript(nullptr, nullptr); }, 29},
        SlotCase{"ICoreWebView2::add_ProcessFailed",
                 [] { return probe<ICoreWebView2>()->add_ProcessFailed(nullptr, nullptr); }, 25},
        SlotCase{"ICoreWebView2_4::add_FrameCreated",
                 [] { return probe<ICoreWebView2_4>()->add_FrameCreated(nullptr, nullptr); }, 73},
        SlotCase{
            "ICoreWebView2FrameCreatedEventHandler::Invoke",
            [] { return probe<ICoreWebView2FrameCreatedEventHandler>()->Invoke(nullptr, nullptr); },
            3},
        SlotCase{"ICoreWebView2FrameCreatedEventArgs::get_Frame",
                 [] { return probe<ICoreWebView2FrameCreatedEventArgs>()->get_Frame(nullptr); }, 3},
        SlotCase{"ICoreWebView2Frame::IsDestroyed",
                 [] { return probe<ICoreWebView2Frame>()->IsDestroyed(nullptr); }, 10},
        SlotCase{"ICoreWebView2Frame2::PostWebMessageAsJson",
                 [] { return probe<ICoreWebView2Frame2>()->PostWebMessageAsJson(nullptr); }, 20},
        SlotCase{
            "ICoreWebView2Frame2::add_WebMessageReceived",
            [] { return probe<ICoreWebView2Frame2>()->add_WebMessageReceived(nullptr, nullptr); },
            22},
        SlotCase{"ICoreWebView2Frame7::add_FrameCreated",
                 [] { return probe<ICoreWebView2Frame7>()->add_FrameCreated(nullptr, nullptr); },
                 30},
        SlotCase{"ICoreWebView2FrameChildFrameCreatedEventHandler::Invoke",
                 [] {
                   return probe<ICoreWebView2FrameChildFrameCreatedEventHandler>()->Invoke(nullptr,
                                                                                           nullptr);
                 },
                 3},
        SlotCase{"ICoreWebView2FrameWebMessageReceivedEventHandler::Invoke",
                 [] {
                   return probe<ICoreWebView2FrameWebMessageReceivedEventHandler>()->Invoke(
                       nullptr, nullptr);
                 },
                 3},
        SlotCase{"ICoreWebView2_4::add_DownloadStarting",
                 [] { return probe<ICoreWebView2_4>()->add_DownloadStarting(nullptr, nullptr); },
                 75},
        SlotCase{"ICoreWebView2_4::remove_DownloadStarting",
                 [] {
                   return probe<ICoreWebView2_4>()->remove_DownloadStarting(
                       EventRegistrationToken{});
                 },
                 76},
        SlotCase{"ICoreWebView2DownloadStartingEventHandler::Invoke",
                 [] {
                   return probe<ICoreWebView2DownloadStartingEventHandler>()->Invoke(nullptr,
                                                                                     nullptr);
                 },
                 3},
        SlotCase{"ICoreWebView2DownloadStartingEventArgs::put_Cancel",
                 [] { return probe<ICoreWebView2DownloadStartingEventArgs>()->put_Cancel(FALSE); },
                 5},
        SlotCase{"ICoreWebView2DownloadStartingEventArgs::put_Handled",
                 [] { return probe<ICoreWebView2DownloadStartingEventArgs>()->put_Handled(FALSE); },
                 9},
        SlotCase{
            "ICoreWebView2DownloadStartingEventArgs::GetDeferral",
            [] { return probe<ICoreWebView2DownloadStartingEventArgs>()->GetDeferral(nullptr); },
            10},
        SlotCase{"ICoreWebView2_16::ShowPrintUI",
                 [] {
                   return probe<ICoreWebView2_16>()->ShowPrintUI(
                       COREWEBVIEW2_PRINT_DIALOG_KIND_BROWSER);
                 },
                 114},
        SlotCase{"ICoreWebView2_18::add_LaunchingExternalUriScheme",
                 [] {
                   return probe<ICoreWebView2_18>()->add_LaunchingExternalUriScheme(nullptr,
                                                                                    nullptr);
                 },
                 117},
        SlotCase{"ICoreWebView2_18::remove_LaunchingExternalUriScheme",
                 [] {
                   return probe<ICoreWebView2_18>()->remove_LaunchingExternalUriScheme(
                       EventRegistrationToken{});
                 },
                 118},
        SlotCase{"ICoreWebView2_19::get_MemoryUsageTargetLevel",
                 [] { return probe<ICoreWebView2_19>()->get_MemoryUsageTargetLevel(nullptr); },
                 119},
        SlotCase{"ICoreWebView2_19::put_MemoryUsageTargetLevel",
                 [] {
                   return probe<ICoreWebView2_19>()->put_MemoryUsageTargetLevel(
                       COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL_LOW);
                 },
                 120},
        SlotCase{"ICoreWebView2LaunchingExternalUriSchemeEventHandler::Invoke",
                 [] {
                   return probe<ICoreWebView2LaunchingExternalUriSchemeEventHandler>()->Invoke(
                       nullptr, nullptr);
                 },
                 3},
        SlotCase{"ICoreWebView2LaunchingExternalUriSchemeEventArgs::get_Uri",
                 [] {
                   return probe<ICoreWebView2LaunchingExternalUriSchemeEventArgs>()->get_Uri(
                       nullptr);
                 },
                 3},
        SlotCase{"ICoreWebView2LaunchingExternalUriSchemeEventArgs::put_Cancel",
                 [] {
                   return probe<ICoreWebView2LaunchingExternalUriSchemeEventArgs>()->put_Cancel(
                       TRUE);
                 },
                 7},
        SlotCase{"ICoreWebView2ProcessFailedEventHandler::Invoke",
                 [] {
                   return probe<ICoreWebView2ProcessFailedEventHandler>()->Invoke(nullptr, nullptr);
                 },
                 3},
        SlotCase{"ICoreWebView2ProcessFailedEventArgs::get_ProcessFailedKind",
                 [] {
                   return probe<ICoreWebView2ProcessFailedEventArgs>()->get_ProcessFailedKind(
                       nullptr);
                 },
                 3},
        SlotCase{"ICoreWebView2::add_PermissionRequested",
                 [] { return probe<ICoreWebView2>()->add_PermissionRequested(nullptr, nullptr); },
                 23},
        SlotCase{"ICoreWebView2PermissionRequestedEventHandler::Invoke",
                 [] {
                   return probe<ICoreWebView2PermissionRequestedEventHandler>()->Invoke(nullptr,
                                                                                        nullptr);
                 },
                 3},
        SlotCase{
            "ICoreWebView2PermissionRequestedEventArgs::get_Uri",
            [] { return probe<ICoreWebView2PermissionRequestedEventArgs>()->get_Uri(nullptr); }, 3},
        SlotCase{"ICoreWebView2PermissionRequestedEventArgs::get_PermissionKind",
                 [] {
                   return probe<ICoreWebView2PermissionRequestedEventArgs>()->get_PermissionKind(
                       nullptr);
                 },
                 4},
        SlotCase{"ICoreWebView2PermissionRequestedEventArgs::put_State",
                 [] {
                   return probe<ICoreWebView2PermissionRequestedEventArgs>()->put_State(
                       COREWEBVIEW2_PERMISSION_STATE_DENY);
                 },
                 7},
        SlotCase{
            "ICoreWebView2PermissionRequestedEventArgs::GetDeferral",
            [] { return probe<ICoreWebView2PermissionRequestedEventArgs>()->GetDeferral(nullptr); },
            8},
        SlotCase{
            "ICoreWebView2PermissionRequestedEventArgs2::put_Handled",
            [] { return probe<ICoreWebView2PermissionRequestedEventArgs2>()->put_Handled(TRUE); },
            10},
        SlotCase{"ICoreWebView2PermissionRequestedEventArgs3::put_SavesInProfile",
                 [] {
                   return probe<ICoreWebView2PermissionRequestedEventArgs3>()->put_SavesInProfile(
                       FALSE);
                 },
                 12},
        SlotCase{"ICoreWebView2Deferral::Complete",
                 [] { return probe<ICoreWebView2Deferral>()->Complete(); }, 3},
        SlotCase{
            "ICoreWebView2_27::add_ScreenCaptureStarting",
            [] { return probe<ICoreWebView2_27>()->add_ScreenCaptureStarting(nullptr, nullptr); },
            133},
        SlotCase{"ICoreWebView2_27::remove_ScreenCaptureStarting",
                 [] {
                   return probe<ICoreWebView2_27>()->remove_ScreenCaptureStarting(
                       EventRegistrationToken{});
                 },
                 134},
        SlotCase{"ICoreWebView2ScreenCaptureStartingEventHandler::Invoke",
                 [] {
                   return probe<ICoreWebView2ScreenCaptureStartingEventHandler>()->Invoke(nullptr,
                                                                                          nullptr);
                 },
                 3},
        SlotCase{
            "ICoreWebView2ScreenCaptureStartingEventArgs::put_Cancel",
            [] { return probe<ICoreWebView2ScreenCaptureStartingEventArgs>()->put_Cancel(TRUE); },
            4},
        SlotCase{
            "ICoreWebView2ScreenCaptureStartingEventArgs::put_Handled",
            [] { return probe<ICoreWebView2ScreenCaptureStartingEventArgs>()->put_Handled(TRUE); },
            6},
        SlotCase{"ICoreWebView2ScreenCaptureStartingEventArgs::get_OriginalSourceFrameInfo",
                 [] {
                   return probe<ICoreWebView2ScreenCaptureStartingEventArgs>()
                       ->get_OriginalSourceFrameInfo(nullptr);
                 },
                 7},
        SlotCase{"ICoreWebView2ScreenCaptureStartingEventArgs::GetDeferral",
                 [] {
                   return probe<ICoreWebView2ScreenCaptureStartingEventArgs>()->GetDeferral(
                       nullptr);
                 },
                 8},
        SlotCase{"ICoreWebView2FrameInfo::get_Source",
                 [] { return probe<ICoreWebView2FrameInfo>()->get_Source(nullptr); }, 4},
        SlotCase{"ICoreWebView2::add_NavigationStarting",
                 [] { return probe<ICoreWebView2>()->add_NavigationStarting(nullptr, nullptr); },
                 7},
        SlotCase{
            "ICoreWebView2::add_FrameNavigationStarting",
            [] { return probe<ICoreWebView2>()->add_FrameNavigationStarting(nullptr, nullptr); },
            17},
        SlotCase{"ICoreWebView2::AddScriptToExecuteOnDocumentCreated",
                 [] {
                   return probe<ICoreWebView2>()->AddScriptToExecuteOnDocumentCreated(nullptr,
                                                                                      nullptr);
                 },
                 27},
        SlotCase{"ICoreWebView2::PostWebMessageAsJson",
                 [] { return probe<ICoreWebView2>()->PostWebMessageAsJson(nullptr); }, 32},
        SlotCase{"ICoreWebView2::add_WebMessageReceived",
                 [] { return probe<ICoreWebView2>()->add_WebMessageReceived(nullptr, nullptr); },
                 34},
        SlotCase{"ICoreWebView2::Reload", [] { return probe<ICoreWebView2>()->Reload(); }, 31},
        SlotCase{"ICoreWebView2::Stop", [] { return probe<ICoreWebView2>()->Stop(); }, 43},
        SlotCase{"ICoreWebView2::add_NewWindowRequested",
                 [] { return probe<ICoreWebView2>()->add_NewWindowRequested(nullptr, nullptr); },
                 44},
        SlotCase{"ICoreWebView2::add_DocumentTitleChanged",
                 [] { return probe<ICoreWebView2>()->add_DocumentTitleChanged(nullptr, nullptr); },
                 46},
        SlotCase{"ICoreWebView2::get_DocumentTitle",
                 [] { return probe<ICoreWebView2>()->get_DocumentTitle(nullptr); }, 48},
        SlotCase{"ICoreWebView2Settings::put_IsScriptEnabled",
                 [] { return probe<ICoreWebView2Settings>()->put_IsScriptEnabled(TRUE); }, 4},
        SlotCase{"ICoreWebView2Settings::put_AreDevToolsEnabled",
                 [] { return probe<ICoreWebView2Settings>()->put_AreDevToolsEnabled(FALSE); }, 12},
        SlotCase{
            "ICoreWebView2Settings::put_AreDefaultContextMenusEnabled",
            [] { return probe<ICoreWebView2Settings>()->put_AreDefaultContextMenusEnabled(TRUE); },
            14},
        SlotCase{"ICoreWebView2Settings::put_IsZoomControlEnabled",
                 [] { return probe<ICoreWebView2Settings>()->put_IsZoomControlEnabled(FALSE); },
                 18},
        SlotCase{"ICoreWebView2::add_NavigationCompleted",
                 [] { return probe<ICoreWebView2>()->add_NavigationCompleted(nullptr, nullptr); },
                 15},
        SlotCase{"ICoreWebView2NavigationCompletedEventArgs::get_IsSuccess",
                 [] {
                   return probe<ICoreWebView2NavigationCompletedEventArgs>()->get_IsSuccess(
                       nullptr);
                 },
                 3},
        SlotCase{"ICoreWebView2NavigationCompletedEventArgs::get_WebErrorStatus",
                 [] {
                   return probe<ICoreWebView2NavigationCompletedEventArgs>()->get_WebErrorStatus(
                       nullptr);
                 },
                 4},
        SlotCase{"ICoreWebView2NavigationCompletedEventArgs::get_NavigationId",
                 [] {
                   return probe<ICoreWebView2NavigationCompletedEventArgs>()->get_NavigationId(
                       nullptr);
                 },
                 5},
        SlotCase{"ICoreWebView2NavigationCompletedEventArgs2::get_HttpStatusCode",
                 [] {
                   return probe<ICoreWebView2NavigationCompletedEventArgs2>()->get_HttpStatusCode(
                       nullptr);
                 },
                 6},
        SlotCase{"ICoreWebView2NavigationCompletedEventHandler::Invoke",
                 [] {
                   return probe<ICoreWebView2NavigationCompletedEventHandler>()->Invoke(nullptr,
                                                                                        nullptr);
                 },
                 3},
        SlotCase{"ICoreWebView2Settings3::put_AreBrowserAcceleratorKeysEnabled",
                 [] {
                   return probe<ICoreWebView2Settings3>()->put_AreBrowserAcceleratorKeysEnabled(
                       TRUE);
                 },
                 24},
        SlotCase{"ICoreWebView2AcceleratorKeyPressedEventArgs::get_KeyEventKind",
                 [] {
                   return probe<ICoreWebView2AcceleratorKeyPressedEventArgs>()->get_KeyEventKind(
                       nullptr);
                 },
                 3},
        SlotCase{"ICoreWebView2AcceleratorKeyPressedEventArgs::get_VirtualKey",
                 [] {
                   return probe<ICoreWebView2AcceleratorKeyPressedEventArgs>()->get_VirtualKey(
                       nullptr);
                 },
                 4},
        SlotCase{
            "ICoreWebView2AcceleratorKeyPressedEventArgs::put_Handled",
            [] { return probe<ICoreWebView2AcceleratorKeyPressedEventArgs>()->put_Handled(TRUE); },
            8},
        SlotCase{"ICoreWebView2NavigationStartingEventArgs::get_Uri",
                 [] { return probe<ICoreWebView2NavigationStartingEventArgs>()->get_Uri(nullptr); },
                 3},
        SlotCase{"ICoreWebView2NavigationStartingEventArgs::put_Cancel",
                 [] { return probe<ICoreWebView2NavigationStartingEventArgs>()->put_Cancel(TRUE); },
                 8},
        SlotCase{"ICoreWebView2NavigationStartingEventArgs::get_NavigationId",
                 [] {
                   return probe<ICoreWebView2NavigationStartingEventArgs>()->get_NavigationId(
                       nullptr);
                 },
                 9},
        SlotCase{"ICoreWebView2NewWindowRequestedEventArgs::get_Uri",
                 [] { return probe<ICoreWebView2NewWindowRequestedEventArgs>()->get_Uri(nullptr); },
                 3},
        SlotCase{
            "ICoreWebView2NewWindowRequestedEventArgs::put_Handled",
            [] { return probe<ICoreWebView2NewWindowRequestedEventArgs>()->put_Handled(TRUE); }, 6},
        SlotCase{"ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments",
                 [] {
                   return probe<ICoreWebView2EnvironmentOptions>()->get_AdditionalBrowserArguments(
                       nullptr);
                 },
                 3},
        SlotCase{"ICoreWebView2EnvironmentOptions::get_Language",
                 [] { return probe<ICoreWebView2EnvironmentOptions>()->get_Language(nullptr); }, 5},
        SlotCase{
            "ICoreWebView2EnvironmentOptions::get_TargetCompatibleBrowserVersion",
            [] {
              return probe<ICoreWebView2EnvironmentOptions>()->get_TargetCompatibleBrowserVersion(
                  nullptr);
            },
            7},
        SlotCase{"ICoreWebView2EnvironmentOptions::put_AllowSingleSignOnUsingOSPrimaryAccount",
                 [] {
                   return probe<ICoreWebView2EnvironmentOptions>()
                       ->put_AllowSingleSignOnUsingOSPrimaryAccount(FALSE);
                 },
                 10},
        SlotCase{
            "ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler::Invoke",
            [] {
              return probe<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>()->Invoke(
                  S_OK, nullptr);
            },
            3},
        SlotCase{
            "ICoreWebView2CreateCoreWebView2ControllerCompletedHandler::Invoke",
            [] {
              return probe<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>()->Invoke(
                  S_OK, nullptr);
            },
            3},
        SlotCase{"ICoreWebView2NavigationStartingEventHandler::Invoke",
                 [] {
                   return probe<ICoreWebView2NavigationStartingEventHandler>()->Invoke(nullptr,
                                                                                       nullptr);
                 },
                 3},
        SlotCase{
            "ICoreWebView2_24::add_NotificationReceived",
            [] { return probe<ICoreWebView2_24>()->add_NotificationReceived(nullptr, nullptr); },
            126},
        SlotCase{"ICoreWebView2NotificationReceivedEventHandler::Invoke",
                 [] {
                   return probe<ICoreWebView2NotificationReceivedEventHandler>()->Invoke(nullptr,
                                                                                         nullptr);
                 },
                 3},
        SlotCase{"ICoreWebView2DocumentTitleChangedEventHandler::Invoke",
                 [] {
                   return probe<ICoreWebView2DocumentTitleChangedEventHandler>()->Invoke(nullptr,
                                                                                         nullptr);
                 },
                 3},
        SlotCase{"ICoreWebView2NewWindowRequestedEventHandler::Invoke",
                 [] {
                   return probe<ICoreWebView2NewWindowRequestedEventHandler>()->Invoke(nullptr,
                                                                                       nullptr);
                 },
                 3},
        SlotCase{
            "ICoreWebView2WebMessageReceivedEventArgs::get_Source",
            [] { return probe<ICoreWebView2WebMessageReceivedEventArgs>()->get_Source(nullptr); },
            3},
        SlotCase{"ICoreWebView2WebMessageReceivedEventArgs::get_WebMessageAsJson",
                 [] {
                   return probe<ICoreWebView2WebMessageReceivedEventArgs>()->get_WebMessageAsJson(
                       nullptr);
                 },
                 4},
        SlotCase{
            "ICoreWebView2WebMessageReceivedEventArgs::TryGetWebMessageAsString",
            [] {
              return probe<ICoreWebView2WebMessageReceivedEventArgs>()->TryGetWebMessageAsString(
                  nullptr);
            },
            5},
        SlotCase{"ICoreWebView2WebMessageReceivedEventHandler::Invoke",
                 [] {
                   return probe<ICoreWebView2WebMessageReceivedEventHandler>()->Invoke(nullptr,
                                                                                       nullptr);
                 },
                 3},
        SlotCase{"ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler::Invoke",
                 [] {
                   return probe<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>()
                       ->Invoke(S_OK, nullptr);
                 },
                 3}));

struct IidCase {
  const char* interface_name;
  const IID* declared;
  const wchar_t* from_idl;
};

class InterfaceIds : public testing::TestWithParam<IidCase> {};

TEST_P(InterfaceIds, MatchTheInterfaceDefinition) {
  IID expected{};
  ASSERT_EQ(IIDFromString(GetParam().from_idl, &expected), S_OK) << GetParam().interface_name;
  EXPECT_TRUE(IsEqualIID(*GetParam().declared, expected)) << GetParam().interface_name;
}

INSTANTIATE_TEST_SUITE_P(
    Declarations, InterfaceIds,
    testing::Values(
        IidCase{"ICoreWebView2", &IID_ICoreWebView2, L"{76eceacb-0462-4d94-ac83-423a6793775e}"},
        IidCase{"ICoreWebView2Controller", &IID_ICoreWebView2Controller,
                L"{4d00c0d1-9434-4eb6-8078-8697a560334f}"},
        IidCase{"ICoreWebView2Controller2", &IID_ICoreWebView2Controller2,
                L"{c979903e-d4ca-4228-92eb-47ee3fa96eab}"},
        IidCase{"ICoreWebView2Environment", &IID_ICoreWebView2Environment,
                L"{b96d755e-0319-4e92-a296-23436f46a1fc}"},
        IidCase{"ICoreWebView2EnvironmentOptions", &IID_ICoreWebView2EnvironmentOptions,
                L"{2fde08a8-1e9a-4766-8c05-95a9ceb9d1c5}"},
        IidCase{"ICoreWebView2Settings", &IID_ICoreWebView2Settings,
                L"{e562e4f0-d7fa-43ac-8d71-c05150499f00}"},
        IidCase{"ICoreWebView2NavigationCompletedEventArgs",
                &IID_ICoreWebView2NavigationCompletedEventArgs,
                L"{30d68b7d-20d9-4752-a9ca-ec8448fbb5c1}"},
        IidCase{"ICoreWebView2NavigationCompletedEventArgs2",
                &IID_ICoreWebView2NavigationCompletedEventArgs2,
                L"{fdf8b738-ee1e-4db2-a329-8d7d7b74d792}"},
        IidCase{"ICoreWebView2NavigationCompletedEventHandler",
                &IID_ICoreWebView2NavigationCompletedEventHandler,
                L"{d33a35bf-1c49-4f98-93ab-006e0533fe1c}"},
        IidCase{"ICoreWebView2NavigationStartingEventArgs",
                &IID_ICoreWebView2NavigationStartingEventArgs,
                L"{5b495469-e119-438a-9b18-7604f25f2e49}"},
        IidCase{"ICoreWebView2NewWindowRequestedEventArgs",
                &IID_ICoreWebView2NewWindowRequestedEventArgs,
                L"{34acb11c-fc37-4418-9132-f9c21d1eafb9}"},
        IidCase{"ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler",
                &IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                L"{4e8a3389-c9d8-4bd2-b6b5-124fee6cc14d}"},
        IidCase{"ICoreWebView2CreateCoreWebView2ControllerCompletedHandler",
                &IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                L"{6c4819f3-c9b7-4260-8127-c9f5bde7f68c}"},
        IidCase{"ICoreWebView2NavigationStartingEventHandler",
                &IID_ICoreWebView2NavigationStartingEventHandler,
                L"{9adbe429-f36d-432b-9ddc-f8881fbd76e3}"},
        IidCase{"ICoreWebView2_24", &IID_ICoreWebView2_24,
                L"{39a7ad55-4287-5cc1-88a1-c6f458593824}"},
        IidCase{"ICoreWebView2NotificationReceivedEventHandler",
                &IID_ICoreWebView2NotificationReceivedEventHandler,
                L"{89c5d598-8788-423b-be97-e6e01c0f9ee3}"},
        IidCase{"ICoreWebView2DocumentTitleChangedEventHandler",
                &IID_ICoreWebView2DocumentTitleChangedEventHandler,
                L"{f5f2b923-953e-4042-9f95-f3a118e1afd4}"},
        IidCase{"ICoreWebView2NewWindowRequestedEventHandler",
                &IID_ICoreWebView2NewWindowRequestedEventHandler,
                L"{d4c185fe-c81c-4989-97af-2d3fa7ab5651}"},
        IidCase{"ICoreWebView2WebMessageReceivedEventHandler",
                &IID_ICoreWebView2WebMessageReceivedEventHandler,
                L"{57213f19-00e6-49fa-8e07-898ea01ecbd2}"},
        IidCase{"ICoreWebView2WebMessageReceivedEventArgs",
                &IID_ICoreWebView2WebMessageReceivedEventArgs,
                L"{0f99a40c-e962-4207-9e92-e3d542eff849}"},
        IidCase{"ICoreWebView2PermissionRequestedEventHandler",
                &IID_ICoreWebView2PermissionRequestedEventHandler,
                L"{15e1c6a3-c72a-4df3-91d7-d097fbec6bfd}"},
        IidCase{"ICoreWebView2PermissionRequestedEventArgs",
                &IID_ICoreWebView2PermissionRequestedEventArgs,
                L"{973ae2ef-ff18-4894-8fb2-3c758f046810}"},
        IidCase{"ICoreWebView2PermissionRequestedEventArgs2",
                &IID_ICoreWebView2PermissionRequestedEventArgs2,
                L"{74d7127f-9de6-4200-8734-42d6fb4ff741}"},
        IidCase{"ICoreWebView2PermissionRequestedEventArgs3",
                &IID_ICoreWebView2PermissionRequestedEventArgs3,
                L"{e61670bc-3dce-4177-86d2-c629ae3cb6ac}"},
        IidCase{"ICoreWebView2Deferral", &IID_ICoreWebView2Deferral,
                L"{c10e7f7b-b585-46f0-a623-8befbf3e4ee0}"},
        IidCase{"ICoreWebView2_27", &IID_ICoreWebView2_27,
                L"{00fbe33b-8c07-517c-aa23-0ddd4b5f6fa0}"},
        IidCase{"ICoreWebView2ScreenCaptureStartingEventHandler",
                &IID_ICoreWebView2ScreenCaptureStartingEventHandler,
                L"{e24ff05a-1db5-59d9-89f3-3c864268db4a}"},
        IidCase{"ICoreWebView2ScreenCaptureStartingEventArgs",
                &IID_ICoreWebView2ScreenCaptureStartingEventArgs,
                L"{892c03fd-aee3-5eba-a1fa-6fd2f6484b2b}"},
        IidCase{"ICoreWebView2FrameInfo", &IID_ICoreWebView2FrameInfo,
                L"{da86b8a1-bdf3-4f11-9955-528cefa59727}"},
        IidCase{"ICoreWebView2_4", &IID_ICoreWebView2_4, L"{20d02d59-6df2-42dc-bd06-f98a694b1302}"},
        IidCase{"ICoreWebView2FrameCreatedEventHandler", &IID_ICoreWebView2FrameCreatedEventHandler,
                L"{38059770-9baa-11eb-a8b3-0242ac130003}"},
        IidCase{"ICoreWebView2FrameCreatedEventArgs", &IID_ICoreWebView2FrameCreatedEventArgs,
                L"{4d6e7b5e-9baa-11eb-a8b3-0242ac130003}"},
        IidCase{"ICoreWebView2Frame", &IID_ICoreWebView2Frame,
                L"{f1131a5e-9ba9-11eb-a8b3-0242ac130003}"},
        IidCase{"ICoreWebView2Frame2", &IID_ICoreWebView2Frame2,
                L"{7a6a5834-d185-4dbf-b63f-4a9bc43107d4}"},
        IidCase{"ICoreWebView2Frame7", &IID_ICoreWebView2Frame7,
                L"{3598cfa2-d85d-5a9f-9228-4dde1f59ec64}"},
        IidCase{"ICoreWebView2FrameWebMessageReceivedEventHandler",
                &IID_ICoreWebView2FrameWebMessageReceivedEventHandler,
                L"{e371e005-6d1d-4517-934b-a8f1629c62a5}"},
        IidCase{"ICoreWebView2FrameChildFrameCreatedEventHandler",
                &IID_ICoreWebView2FrameChildFrameCreatedEventHandler,
                L"{569e40e7-46b7-563d-83ae-1073155664d7}"},
        IidCase{"ICoreWebView2_16", &IID_ICoreWebView2_16,
                L"{0eb34dc9-9f91-41e1-8639-95cd5943906b}"},
        IidCase{"ICoreWebView2DownloadStartingEventHandler",
                &IID_ICoreWebView2DownloadStartingEventHandler,
                L"{efedc989-c396-41ca-83f7-07f845a55724}"},
        IidCase{"ICoreWebView2DownloadStartingEventArgs",
                &IID_ICoreWebView2DownloadStartingEventArgs,
                L"{e99bbe21-43e9-4544-a732-282764eafa60}"},
        IidCase{"ICoreWebView2_18", &IID_ICoreWebView2_18,
                L"{7a626017-28be-49b2-b865-3ba2b3522d90}"},
        IidCase{"ICoreWebView2_19", &IID_ICoreWebView2_19,
                L"{6921f954-79b0-437f-a997-c85811897c68}"},
        IidCase{"ICoreWebView2LaunchingExternalUriSchemeEventHandler",
                &IID_ICoreWebView2LaunchingExternalUriSchemeEventHandler,
                L"{74f712e0-8165-43a9-a13f-0cce597e75df}"},
        IidCase{"ICoreWebView2LaunchingExternalUriSchemeEventArgs",
                &IID_ICoreWebView2LaunchingExternalUriSchemeEventArgs,
                L"{07d1a6c3-7175-4ba1-9306-e593ca07e46c}"},
        IidCase{"ICoreWebView2Settings2", &IID_ICoreWebView2Settings2,
                L"{ee9a0f68-f46c-4e32-ac23-ef8cac224d2a}"},
        IidCase{"ICoreWebView2Settings3", &IID_ICoreWebView2Settings3,
                L"{fdb5ab74-af33-4854-84f0-0a631deb5eba}"},
        IidCase{"ICoreWebView2AcceleratorKeyPressedEventHandler",
                &IID_ICoreWebView2AcceleratorKeyPressedEventHandler,
                L"{b29c7e28-fa79-41a8-8e44-65811c76dcb2}"},
        IidCase{"ICoreWebView2AcceleratorKeyPressedEventArgs",
                &IID_ICoreWebView2AcceleratorKeyPressedEventArgs,
                L"{9f760f8a-fb79-42be-9990-7b56900fa9c7}"},
        IidCase{"ICoreWebView2MoveFocusRequestedEventHandler",
                &IID_ICoreWebView2MoveFocusRequestedEventHandler,
                L"{69035451-6dc7-4cb8-9bce-b2bd70ad289f}"},
        IidCase{"ICoreWebView2MoveFocusRequestedEventArgs",
                &IID_ICoreWebView2MoveFocusRequestedEventArgs,
                L"{2d6aa13b-3839-4a15-92fc-d88b3c0d9c9d}"},
        IidCase{"ICoreWebView2ProcessFailedEventHandler",
                &IID_ICoreWebView2ProcessFailedEventHandler,
                L"{79e0aea4-990b-42d9-aa1d-0fcc2e5bc7f1}"},
        IidCase{"ICoreWebView2ProcessFailedEventArgs", &IID_ICoreWebView2ProcessFailedEventArgs,
                L"{8155a9a4-1474-4a86-8cae-151b0fa6b8ca}"},
        IidCase{"ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler",
                &IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                L"{b99369f3-9b11-47b5-bc6f-8e7895fcea17}"}));

// COREWEBVIEW2_COLOR is A, R, G, B bytes; it travels by value in one register.
static_assert(sizeof(COREWEBVIEW2_COLOR) == 4);
static_assert(offsetof(COREWEBVIEW2_COLOR, A) == 0 && offsetof(COREWEBVIEW2_COLOR, B) == 3);
static_assert(sizeof(EventRegistrationToken) == 8);
static_assert(sizeof(COREWEBVIEW2_MOVE_FOCUS_REASON) == 4);
static_assert(sizeof(COREWEBVIEW2_PROCESS_FAILED_KIND) == 4);

// A stand-in object whose vtable slot `slot` holds `function`, every other slot a
// report_slot function.
struct PatchedProbe {
  std::array<void*, SLOTS> slots;
  SlotProbe object;
};

template <class Interface>
Interface* probe_with(PatchedProbe& probe, std::size_t slot, void* function) {
  probe.slots = make_slots(std::make_index_sequence<SLOTS>{});
  probe.slots[slot] = function;
  probe.object.vtable = probe.slots.data();
  return reinterpret_cast<Interface*>(&probe.object);
}

// What the callee found in the register after `this`, read as the 32 bits the x64
// convention passes a 4-byte value in.
std::uint32_t received_value = 0;
HRESULT STDMETHODCALLTYPE receive_value(void*, std::uint32_t value) {
  received_value = value;
  return S_OK;
}

// A callee that hands out a token, as the add_ methods do through their last argument.
constexpr std::int64_t HANDED_OUT_TOKEN = 0x0123456789ABCDEF;
HRESULT STDMETHODCALLTYPE hand_out_token(void*, void*, std::int64_t* token) {
  *token = HANDED_OUT_TOKEN;
  return S_OK;
}

TEST(WebView2Structs, CrossACallAsTheInterfaceDefinitionLaysThemOut) {
  PatchedProbe probe{};
  // The colour's bytes in the order A, R, G, B, by value in one register. Set field by
  // field, so that fields declared in another order would arrive in another order.
  COREWEBVIEW2_COLOR colour{};
  colour.A = 0x11;
  colour.R = 0x22;
  colour.G = 0x33;
  colour.B = 0x44;
  received_value = 0;
  ASSERT_EQ(probe_with<ICoreWebView2Controller2>(probe, 27, reinterpret_cast<void*>(&receive_value))
                ->put_DefaultBackgroundColor(colour),
            S_OK);
  EXPECT_EQ(received_value, 0x44332211u);

  // The focus reason by value, with the definition's numbers.
  received_value = 99;
  ASSERT_EQ(probe_with<ICoreWebView2Controller>(probe, 12, reinterpret_cast<void*>(&receive_value))
                ->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC),
            S_OK);
  EXPECT_EQ(received_value, 0u);
  ASSERT_EQ(probe_with<ICoreWebView2Controller>(probe, 12, reinterpret_cast<void*>(&receive_value))
                ->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS),
            S_OK);
  EXPECT_EQ(received_value, 2u);

  // The 64-bit token a callee writes lands whole in the declared struct.
  EventRegistrationToken token{};
  ASSERT_EQ(probe_with<ICoreWebView2>(probe, 7, reinterpret_cast<void*>(&hand_out_token))
                ->add_NavigationStarting(nullptr, &token),
            S_OK);
  EXPECT_EQ(token.value, HANDED_OUT_TOKEN);
}

}  // namespace
}  // namespace tavelmir::platform::win32::wv2
