// The extension's side of the verdict socket: asks the back end whether the window's
// navigation hook allows a main-frame navigation, and waits for the answer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "util/handles_linux.h"

namespace tavelmir::platform::gtk::web_extension {

class VerdictClient {
 public:
  // Connects to the back end's socket. A client that could not connect refuses every
  // navigation it is asked about, so no main-frame navigation escapes the hook.
  static VerdictClient connect(const std::string& socket_path);

  // The hook's answer for a main-frame navigation to the URL. Blocks the web process until
  // the answer comes, at most ANSWER_TIMEOUT_MS; no answer, a broken connection and a URL
  // too long to ask about are refusals.
  bool allows(std::string_view url);

  bool connected() const { return static_cast<bool>(socket_); }

 private:
  explicit VerdictClient(util::FileDescriptor socket) : socket_(std::move(socket)) {}
  bool send_question(std::uint32_t id, std::string_view url);
  // The answer to question `id`; answers to earlier questions that came too late are skipped.
  bool wait_for_answer(std::uint32_t id);

  util::FileDescriptor socket_;
  std::uint32_t next_id_ = 1;
};

}  // namespace tavelmir::platform::gtk::web_extension
