// Which of a page's own calls for the print dialog (window.print()) the shell answers. A
// call soon after the user's input in the window (a click on the page's Print button, a
// key) is the user's; so is the first call of a page once it has loaded (a receipt page
// that prints itself). Any other call is refused at once, so that no page or frame of
// another site can open the dialog again and again without the user, and no call is
// answered while a print dialog is open. One input vouches for one dialog.
//
// The engines do not say which frame asked, so the first call of a page stands for the
// page's own, whichever frame makes it.
#pragma once

#include <chrono>
#include <optional>

namespace tavelmir::platform {

class PagePrints {
 public:
  using Clock = std::chrono::steady_clock;
  // How long after the user's input a call counts as the user's.
  static constexpr Clock::duration INPUT_LIFETIME = std::chrono::seconds(5);

  // A new document in the main frame.
  void page_loaded() { unprompted_answered_ = false; }

  // Whether the page's call at `now` opens the dialog, `last_input` being when the user
  // last pressed a key or button in the window (none yet: nullopt); an answered call uses up
  // what vouched for it.
  bool admit(Clock::time_point now, std::optional<Clock::time_point> last_input);

  // The dialog's life, from any source (the page's call, the shell's own print key).
  void dialog_opened() { dialog_open_ = true; }
  void dialog_closed() { dialog_open_ = false; }
  bool dialog_open() const { return dialog_open_; }

 private:
  std::optional<Clock::time_point> used_input_;  // the input that vouched last
  bool unprompted_answered_ = false;
  bool dialog_open_ = false;
};

}  // namespace tavelmir::platform
