#include "platform/win32/printing.h"

#include "platform/win32/com_ptr.h"
#include "platform/win32/hresult_status.h"

namespace tavelmir::platform::win32 {

Status print_page(wv2::ICoreWebView2& view) {
  const auto view16 = ComPtr<wv2::ICoreWebView2>::share(&view).query<wv2::ICoreWebView2_16>(
      wv2::IID_ICoreWebView2_16);
  if (view16) {
    return hresult_status(view16->ShowPrintUI(wv2::COREWEBVIEW2_PRINT_DIALOG_KIND_BROWSER),
                          "opening the print preview");
  }
  return hresult_status(view.ExecuteScript(L"window.print();", nullptr),
                        "asking the page to print");
}

}  // namespace tavelmir::platform::win32
