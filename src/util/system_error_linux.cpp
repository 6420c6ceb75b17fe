#include <cstring>
#include <string>

#include "util/system_error.h"

namespace tavelmir::util {

Error system_error(SystemErrorCode code) {
  // strerror_r, unlike strerror, is safe on any thread (the GNU form returns the text).
  char buffer[256];
  const int number = static_cast<int>(code);
  const char* text = strerror_r(number, buffer, sizeof(buffer));
  return Error{std::string(text) + " (os error " + std::to_string(number) + ")"};
}

Error system_error(std::string_view what, SystemErrorCode code) {
  return Error{std::string(what) + ": " + system_error(code).message};
}

}  // namespace tavelmir::util
