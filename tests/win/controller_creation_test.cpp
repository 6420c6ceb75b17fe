// The web view's creation failing under the running program, as the loader double's
// CONTROLLER_FAILURES make it fail: WebView2 asks the host to try again from a new
// environment after any failure but ERROR_INVALID_STATE, which the shell does once.
#include <algorithm>

#include "shell_fixture.h"

namespace tavelmir::test {
namespace {

namespace protocol = webview2_double;

constexpr const wchar_t* E_FAIL_TEXT = L"0x80004005";
constexpr const wchar_t* INVALID_STATE_TEXT = L"0x8007139f";  // HRESULT_FROM_WIN32(5023)

class ControllerCreation : public ShellTest {
 protected:
  void expect_start_fails(std::size_t controllers) {
    const auto status = shell_->wait_for_exit(STARTUP_TIMEOUT);
    ASSERT_TRUE(status.has_value()) << "the shell runs on without a web view";
    EXPECT_NE(*status, 0u);
    EXPECT_EQ(count_starting(protocol::LOG_CREATE_CONTROLLER), controllers);
    EXPECT_EQ(wait_for_window(shell_->id(), L"Tavelmir", 0ms), nullptr);
  }
};

TEST_F(ControllerCreation, AFailureIsTriedAgainFromANewEnvironment) {
  ASSERT_NO_FATAL_FAILURE(start_shell({{protocol::CONTROLLER_FAILURES_VARIABLE, E_FAIL_TEXT}}));
  EXPECT_EQ(count_starting("controller-creation-failed"), 1u);
  EXPECT_EQ(count_starting(protocol::LOG_CREATE_CONTROLLER), 2u);
  EXPECT_EQ(count_starting(protocol::LOG_ENVIRONMENT), 2u) << "not from a new environment";
  EXPECT_EQ(shell_->wait_for_exit(0ms), std::nullopt) << "the shell keeps running";
}

TEST_F(ControllerCreation, InvalidStateIsNotTriedAgain) {
  start(true, {{protocol::CONTROLLER_FAILURES_VARIABLE, INVALID_STATE_TEXT}});
  expect_start_fails(1);
}

TEST_F(ControllerCreation, ASecondFailureEndsTheStart) {
  start(true,
        {{protocol::CONTROLLER_FAILURES_VARIABLE, std::wstring(E_FAIL_TEXT) + L"," + E_FAIL_TEXT}});
  expect_start_fails(2);
}

}  // namespace
}  // namespace tavelmir::test
