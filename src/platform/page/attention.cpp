#include "platform/page/attention.h"

namespace tavelmir::platform {

std::uint32_t unread_count_in_title(std::string_view title) {
  if (!title.starts_with('(')) return 0;
  std::uint64_t count = 0;
  std::size_t at = 1;
  for (; at < title.size() && title[at] >= '0' && title[at] <= '9'; ++at) {
    count = count * 10 + static_cast<std::uint64_t>(title[at] - '0');
    if (count > UNREAD_COUNT_MAX) count = UNREAD_COUNT_MAX + 1;  // stays in range however long
  }
  if (at == 1 || at >= title.size() || title[at] != ')') return 0;
  return count > UNREAD_COUNT_MAX ? UNREAD_COUNT_MAX : static_cast<std::uint32_t>(count);
}

std::string unread_badge_text(std::uint32_t count) {
  if (count == 0) return "";
  return count > 9 ? "9+" : std::string(1, static_cast<char>('0' + count));
}

std::string unread_description(std::uint32_t count) {
  if (count == 0) return "";
  return std::to_string(count) + " unread";
}

void Attention::on_title(std::string_view title) {
  const std::uint32_t count = unread_count_in_title(title);
  if (count == unread_) return;
  const bool rose = count > unread_;
  unread_ = count;
  sink_.show_unread(count);
  if (rose) ask();
}

void Attention::on_notification() { ask(); }

void Attention::on_front(bool in_front) {
  in_front_ = in_front;
  if (in_front && asking_) {
    asking_ = false;
    sink_.ask_attention(false);
  }
}

void Attention::ask() {
  // In front the user sees the page; asking again while asking would flash anew.
  if (in_front_ || asking_) return;
  asking_ = true;
  sink_.ask_attention(true);
}

}  // namespace tavelmir::platform
