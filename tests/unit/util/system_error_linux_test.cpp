// The texts of system error codes: the system's description, then the number.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "util/system_error.h"

namespace tavelmir::util {
namespace {

TEST(SystemError, IsTheSystemsDescriptionFollowedByTheNumber) {
  EXPECT_EQ(system_error(ENOENT).message,
            std::string(std::strerror(ENOENT)) + " (os error " + std::to_string(ENOENT) + ")");
}

TEST(SystemError, NamesWhatFailedFirst) {
  EXPECT_EQ(system_error("cannot open /x", EACCES).message,
            "cannot open /x: " + system_error(EACCES).message);
}

TEST(SystemError, NamesACodeTheSystemDoesNotKnowByItsNumber) {
  EXPECT_TRUE(system_error(123456).message.ends_with(" (os error 123456)"))
      << system_error(123456).message;
}

}  // namespace
}  // namespace tavelmir::util
