// A window's questions (NativeWindow::ask), shown one at a time, oldest first: a second
// dialog over the first could hide it. The back end shows each in its own dialog; this
// only keeps the order. Used on the loop thread.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <utility>

#include "platform/types.h"

namespace tavelmir::platform {

class QuestionLine {
 public:
  using Answered = std::function<void(QuestionAnswer)>;
  struct Waiting {
    Question question;
    Answered answered;
  };

  // Puts the question at the end of the line.
  void add(Question question, Answered answered) {
    waiting_.push_back({std::move(question), std::move(answered)});
  }
  // The question added last, taken back (its dialog could not be arranged).
  void take_back_last() { waiting_.pop_back(); }
  // The oldest waiting question, now the open one; none while one is open or none waits.
  std::optional<Waiting> open_next() {
    if (open_ || waiting_.empty()) return std::nullopt;
    Waiting next = std::move(waiting_.front());
    waiting_.pop_front();
    open_ = true;
    return next;
  }
  // The open question's dialog has closed.
  void closed() { open_ = false; }
  bool open() const { return open_; }
  bool waiting() const { return !waiting_.empty(); }
  // The window is going: the waiting questions, for the back end to answer Dismissed.
  std::deque<Waiting> take_waiting() { return std::exchange(waiting_, {}); }

 private:
  std::deque<Waiting> waiting_;
  bool open_ = false;
};

}  // namespace tavelmir::platform
