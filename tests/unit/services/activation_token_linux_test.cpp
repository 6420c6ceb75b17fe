// The launcher's token a later launch passes on: the Wayland one first, the X11 one else,
// and the environment left as it was.
#include "services/activation_token_linux.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/scoped_variable_linux.h"

namespace tavelmir::services {
namespace {

using Variable = tavelmir::testing::ScopedVariable;

std::optional<std::string> value_of(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

TEST(LaunchActivationToken, IsTheWaylandTokenElseTheX11OneAndChangesNoVariable) {
  const struct {
    const char* wayland;
    const char* x11;
    std::string expected;
  } cases[] = {
      {"wl-token", "x11-id_TIME1", "wl-token"},
      {"wl-token", nullptr, "wl-token"},
      {nullptr, "x11-id_TIME1", "x11-id_TIME1"},
      {"", "x11-id_TIME1", "x11-id_TIME1"},
      {nullptr, nullptr, ""},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    const Variable wayland("XDG_ACTIVATION_TOKEN", c.wayland);
    const Variable x11("DESKTOP_STARTUP_ID", c.x11);
    const auto wayland_before = value_of("XDG_ACTIVATION_TOKEN");
    const auto x11_before = value_of("DESKTOP_STARTUP_ID");
    EXPECT_EQ(launch_activation_token(), c.expected) << c.expected;
    EXPECT_EQ(value_of("XDG_ACTIVATION_TOKEN"), wayland_before);
    EXPECT_EQ(value_of("DESKTOP_STARTUP_ID"), x11_before);
  }
}

}  // namespace
}  // namespace tavelmir::services
