#include "platform/win32/taskbar_attention.h"

#include <string>
#include <utility>
#include <vector>

#include "config/app_context.h"
#include "platform/win32/window_icon.h"
#include "util/text_win.h"

namespace tavelmir::platform::win32 {
namespace {

// A memory device context, deleted with the object.
class MemoryDc {
 public:
  MemoryDc() : dc_(CreateCompatibleDC(nullptr)) {}
  ~MemoryDc() {
    if (dc_ != nullptr) DeleteDC(dc_);
  }
  MemoryDc(const MemoryDc&) = delete;
  MemoryDc& operator=(const MemoryDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
};

// The red of a notification badge, and its text's white.
constexpr COLORREF BADGE_COLOUR = RGB(196, 43, 28);
constexpr COLORREF TEXT_COLOUR = RGB(255, 255, 255);

}  // namespace

UINT taskbar_button_created_message() { return RegisterWindowMessageW(L"TaskbarButtonCreated"); }

util::UniqueIcon draw_unread_badge(std::uint32_t count, int size) {
  if (count == 0 || size <= 0 || size > 256) return {};
  BITMAPINFO header{};
  header.bmiHeader.biSize = sizeof(header.bmiHeader);
  header.bmiHeader.biWidth = size;
  header.bmiHeader.biHeight = -size;  // top-down
  header.bmiHeader.biPlanes = 1;
  header.bmiHeader.biBitCount = 32;
  header.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const MemoryDc dc;
  if (dc.get() == nullptr) return {};
  const util::UniqueGdiObject<HBITMAP> bitmap(
      CreateDIBSection(dc.get(), &header, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap || bits == nullptr) return {};
  const util::UniqueGdiObject<HBRUSH> brush(CreateSolidBrush(BADGE_COLOUR));
  // The text fills most of the disc; two characters ("9+") a little less.
  const std::wstring text = util::to_utf16(unread_badge_text(count));
  const int text_height = text.size() > 1 ? size * 5 / 8 : size * 3 / 4;
  const util::UniqueGdiObject<HFONT> font(CreateFontW(
      -text_height, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
      CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Segoe UI"));
  if (!brush || !font) return {};

  const HGDIOBJ old_bitmap = SelectObject(dc.get(), bitmap.get());
  const HGDIOBJ old_brush = SelectObject(dc.get(), brush.get());
  const HGDIOBJ old_pen = SelectObject(dc.get(), GetStockObject(NULL_PEN));
  const HGDIOBJ old_font = SelectObject(dc.get(), font.get());
  // NULL_PEN leaves the last row and column out: the disc is drawn one pixel larger.
  Ellipse(dc.get(), 0, 0, size + 1, size + 1);
  SetBkMode(dc.get(), TRANSPARENT);
  SetTextColor(dc.get(), TEXT_COLOUR);
  RECT box{0, 0, size, size};
  DrawTextW(dc.get(), text.c_str(), static_cast<int>(text.size()), &box,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  GdiFlush();
  SelectObject(dc.get(), old_font);
  SelectObject(dc.get(), old_pen);
  SelectObject(dc.get(), old_brush);
  SelectObject(dc.get(), old_bitmap);

  // GDI writes no alpha: what it painted is opaque, the rest (still zero) transparent.
  const auto pixels = static_cast<std::size_t>(size) * static_cast<std::size_t>(size);
  std::vector<std::uint8_t> rgba(pixels * 4);
  const auto* in = static_cast<const std::uint8_t*>(bits);
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t blue = in[i * 4];
    const std::uint8_t green = in[i * 4 + 1];
    const std::uint8_t red = in[i * 4 + 2];
    rgba[i * 4] = red;
    rgba[i * 4 + 1] = green;
    rgba[i * 4 + 2] = blue;
    rgba[i * 4 + 3] = (red | green | blue) != 0 ? 255 : 0;
  }
  return create_icon(
      config::RgbaImage{rgba, static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(size)});
}

void TaskbarAttention::button_created() {
  button_ = true;
  // A button made anew has no overlay: what it should show is set again.
  badge_.reset();
  apply_overlay();
}

bool TaskbarAttention::taskbar_list() {
  if (taskbar_) return true;
  ComPtr<ITaskbarList3> made;
  if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                              reinterpret_cast<void**>(made.put()))) ||
      !made || FAILED(made->HrInit())) {
    trace_.note("no taskbar list");
    return false;
  }
  taskbar_ = std::move(made);
  return true;
}

void TaskbarAttention::show_unread(std::uint32_t count) {
  unread_ = count;
  apply_overlay();
}

void TaskbarAttention::apply_overlay() {
  // Before the button exists there is nothing to put it on; button_created() does it then.
  // With no count and no overlay shown there is nothing to do, and the taskbar list is made
  // only once there is: a window that never shows a count never loads it.
  if (!button_ || (unread_ == 0 && !badge_) || !taskbar_list()) return;
  util::UniqueIcon badge;
  if (unread_ != 0) badge = draw_unread_badge(unread_, GetSystemMetrics(SM_CXSMICON));
  const std::wstring words = util::to_utf16(unread_description(unread_));
  const HRESULT set =
      taskbar_->SetOverlayIcon(window_, badge.get(), words.empty() ? nullptr : words.c_str());
  // The taskbar keeps its own copy; the last one stays alive until replaced all the same.
  badge_ = std::move(badge);
  if (unread_ == 0) {
    trace_.note(SUCCEEDED(set) ? "overlay cleared" : "overlay not cleared");
  } else {
    trace_.note("overlay \"" + unread_badge_text(unread_) + "\" (" + unread_description(unread_) +
                ")" + (SUCCEEDED(set) ? "" : " refused"));
  }
}

void TaskbarAttention::ask_attention(bool asking) {
  FLASHWINFO flash{};
  flash.cbSize = sizeof(flash);
  flash.hwnd = window_;
  // A few flashes, then the button stays lit until the window comes to the front.
  flash.dwFlags = asking ? FLASHW_TRAY : FLASHW_STOP;
  flash.uCount = asking ? ATTENTION_FLASHES : 0;
  FlashWindowEx(&flash);
  trace_.note(asking ? "attention asked" : "attention no longer asked");
}

}  // namespace tavelmir::platform::win32
