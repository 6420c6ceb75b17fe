// Errors as values for the shell and its platform layer.
#pragma once

#include <expected>
#include <string>
#include <utility>

namespace tavelmir {

struct Error {
  std::string message;
};

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected<Error>(Error{std::move(message)});
}

}  // namespace tavelmir
