#include "platform/gtk/web_extension/verdict_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "platform/gtk/web_extension/protocol.h"

namespace tavelmir::platform::gtk::web_extension {
namespace {

namespace protocol = extension_protocol;

void put_u32(unsigned char* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::uint32_t get_u32(const unsigned char* in) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(in[i]) << (8 * i);
  return value;
}

bool send_all(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const ssize_t sent = send(fd, bytes, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

long long now_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// Reads exactly `size` bytes before the deadline.
bool receive_all(int fd, unsigned char* out, std::size_t size, long long deadline) {
  while (size > 0) {
    const long long left = deadline - now_ms();
    if (left <= 0) return false;
    pollfd waiting{fd, POLLIN, 0};
    const int ready = poll(&waiting, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t got = recv(fd, out, size, 0);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) return false;
    out += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

VerdictClient VerdictClient::connect(const std::string& socket_path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socket_path.empty() || socket_path.size() >= sizeof(address.sun_path)) {
    return VerdictClient(util::FileDescriptor{});
  }
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  util::FileDescriptor socket_fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket_fd) return VerdictClient(util::FileDescriptor{});
  int result = 0;
  do {
    result =
        ::connect(socket_fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address));
  } while (result != 0 && errno == EINTR);
  if (result != 0) return VerdictClient(util::FileDescriptor{});
  return VerdictClient(std::move(socket_fd));
}

bool VerdictClient::send_question(std::uint32_t id, std::string_view url) {
  std::array<unsigned char, 8> header{};
  put_u32(header.data(), id);
  put_u32(header.data() + 4, static_cast<std::uint32_t>(url.size()));
  return send_all(socket_.get(), header.data(), header.size()) &&
         send_all(socket_.get(), url.data(), url.size());
}

bool VerdictClient::wait_for_answer(std::uint32_t id) {
  const long long deadline = now_ms() + protocol::ANSWER_TIMEOUT_MS;
  for (;;) {
    std::array<unsigned char, 5> answer{};
    if (!receive_all(socket_.get(), answer.data(), answer.size(), deadline)) return false;
    if (get_u32(answer.data()) != id) continue;  // late answer to an earlier question
    return answer[4] == protocol::ANSWER_ALLOW;
  }
}

bool VerdictClient::allows(std::string_view url) {
  if (!socket_ || url.size() > protocol::MAX_QUESTION_BYTES) return false;
  const std::uint32_t id = next_id_++;
  if (!send_question(id, url)) {
    socket_.reset();  // the back end is gone: every later question is refused too
    return false;
  }
  return wait_for_answer(id);
}

}  // namespace tavelmir::platform::gtk::web_extension
