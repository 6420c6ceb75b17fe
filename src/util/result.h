// Errors as values for every layer of the shell.
#pragma once

#include <expected>
#include <string>
#include <utility>

namespace tavelmir {

struct Error {
  std::string message;
};

// std::expected with the one thing it lacks here: a result nobody looks at is a compile error
// (libstdc++ 12 does not mark std::expected [[nodiscard]], and an alias cannot). Everything
// else, construction from a value, from fail(...) and from another expected included, is
// std::expected's own.
template <class T>
class [[nodiscard]] Result : public std::expected<T, Error> {
 public:
  using std::expected<T, Error>::expected;
  Result() = default;
  Result(std::expected<T, Error> other) : std::expected<T, Error>(std::move(other)) {}
};

using Status = Result<void>;

inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected<Error>(Error{std::move(message)});
}

inline std::unexpected<Error> fail(Error error) { return std::unexpected<Error>(std::move(error)); }

// Drops a result whose failure the caller can do nothing about. Each call says why, so a
// dropped result is a decision on record rather than a habit.
template <class T>
constexpr void ignore_result(const Result<T>&) noexcept {}

}  // namespace tavelmir
