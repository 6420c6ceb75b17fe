// What the taskbar and the dock say about a window's page: how many things wait unread, and
// whether the window asks for the user's attention.
//
// - The count is the page's title when it starts with a number in parentheses ("(3) Inbox",
//   as mail and chat pages set it); any other title means none. It follows whatever page
//   shows: a reload, the own offline or crash page, another page of the service.
// - The window asks for attention (a flashing taskbar button, the urgency hint) when the
//   count rises or the page shows a notification while the window is not in front; once,
//   until the window comes to the front, which ends the asking.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavelmir::platform {

// The unread count in a page's title; 0 when the title gives none. A count too large to
// hold is UNREAD_COUNT_MAX.
std::uint32_t unread_count_in_title(std::string_view title);
inline constexpr std::uint32_t UNREAD_COUNT_MAX = 999'999;

// The badge's text on a small icon: "1" to "9", then "9+"; empty for 0.
std::string unread_badge_text(std::uint32_t count);
// The count in words, for assistive technology: "1 unread", "3 unread"; empty for 0.
std::string unread_description(std::uint32_t count);

// What a back end shows for a window, outside the page.
class AttentionSink {
 public:
  virtual ~AttentionSink() = default;
  // The count to show on the taskbar button or the dock icon; 0 clears it.
  virtual void show_unread(std::uint32_t count) = 0;
  // Asks for the user's attention, or stops asking.
  virtual void ask_attention(bool asking) = 0;
};

class Attention {
 public:
  // `sink` must outlive this.
  explicit Attention(AttentionSink& sink) : sink_(sink) {}

  // The page's title changed (a new page, a title set by script).
  void on_title(std::string_view title);
  // The page showed a notification.
  void on_notification();
  // The window came to the front (it has the keyboard focus), or left it.
  void on_front(bool in_front);

  std::uint32_t unread() const { return unread_; }
  bool asking() const { return asking_; }

 private:
  void ask();

  AttentionSink& sink_;
  std::uint32_t unread_ = 0;
  bool in_front_ = false;
  bool asking_ = false;
};

}  // namespace tavelmir::platform
