// The texts of Windows error codes: a Win32 code as the system describes it, an HRESULT by its
// digits and, when it wraps a Win32 code, that code's description too.
#include "util/system_error.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "util/text_win.h"

namespace tavelmir::util {
namespace {

TEST(SystemError, AWin32CodeIsTheSystemsDescriptionAndNumber) {
  EXPECT_EQ(system_error(ERROR_FILE_NOT_FOUND).message, os_error_text(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(system_error("RegOpenKeyExW", ERROR_ACCESS_DENIED).message,
            "RegOpenKeyExW: " + os_error_text(ERROR_ACCESS_DENIED));
}

TEST(SystemError, AnHresultWrappingAWin32CodeGivesBoth) {
  EXPECT_EQ(system_error(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)).message,
            "0x80070002: " + os_error_text(ERROR_FILE_NOT_FOUND));
}

TEST(SystemError, AnyOtherHresultIsItsDigits) {
  EXPECT_EQ(system_error("navigating failed", E_FAIL).message, "navigating failed: 0x80004005");
}

// GetLastError() is a DWORD: a code with its top bit set arrives as the HRESULT it is.
TEST(SystemError, ADwordHoldingAnHresultReadsAsOne) {
  SetLastError(static_cast<DWORD>(E_FAIL));
  EXPECT_EQ(system_error(GetLastError()).message, "0x80004005");
}

}  // namespace
}  // namespace tavelmir::util
