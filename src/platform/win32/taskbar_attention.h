// The unread count and the call for attention (platform/page/attention.h) of a Win32 window:
// the count as an overlay on its taskbar button (ITaskbarList3::SetOverlayIcon, a small drawn
// badge "1" to "9", then "9+", with the count in words for assistive technology), set once
// Explorer says the button exists ("TaskbarButtonCreated") and again whenever it makes the
// button anew; the call for attention as a button that flashes a few times and then stays
// lit until the window comes to the front (FlashWindowEx), never flashing on and on.
#pragma once

#include <shobjidl.h>
#include <windows.h>

#include <cstdint>

#include "platform/page/attention.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/ui_trace.h"
#include "util/handles_win.h"

namespace tavelmir::platform::win32 {

// How often the taskbar button flashes before it stays lit.
inline constexpr UINT ATTENTION_FLASHES = 5;

// The message Explorer sends each top-level window once its taskbar button exists.
UINT taskbar_button_created_message();

// The badge for `count` (not 0), `size` pixels square; empty when it cannot be drawn.
util::UniqueIcon draw_unread_badge(std::uint32_t count, int size);

class TaskbarAttention final : public AttentionSink {
 public:
  TaskbarAttention(HWND window, UiTrace trace) : window_(window), trace_(trace) {}
  TaskbarAttention(const TaskbarAttention&) = delete;
  TaskbarAttention& operator=(const TaskbarAttention&) = delete;

  Attention& attention() { return attention_; }
  // The window's taskbar button exists (again): the overlay is put on it.
  void button_created();

 private:
  void show_unread(std::uint32_t count) override;
  void ask_attention(bool asking) override;
  void apply_overlay();
  // The taskbar's list, made at the first use; false when the system has none.
  bool taskbar_list();

  HWND window_;
  UiTrace trace_;
  bool button_ = false;            // the taskbar said the window's button exists
  ComPtr<ITaskbarList3> taskbar_;  // made for the first overlay
  util::UniqueIcon badge_;         // the overlay shown, kept until replaced
  std::uint32_t unread_ = 0;
  Attention attention_{*this};
};

}  // namespace tavelmir::platform::win32
