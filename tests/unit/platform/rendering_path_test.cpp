// The rendering path chosen from the environment and the machine's render nodes, and what
// the engine is told for it.
#include "platform/gtk/rendering_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "util/child_launch_linux.h"

namespace tavelmir::platform::gtk {
namespace {

struct Case {
  const char* name;
  const char* override_value;
  const char* libgl_always_software;
  const char* gallium_driver;
  std::vector<std::string> drivers;
  RenderingPath expected;
  bool warns;
};

constexpr auto software = RenderingPath::software;
constexpr auto accelerated = RenderingPath::accelerated;

const std::vector<Case> CASES = {
    // Automatic: what the machine offers.
    {"no render node", nullptr, nullptr, nullptr, {}, software, false},
    {"a GPU", nullptr, nullptr, nullptr, {"i915"}, accelerated, false},
    {"a GPU whose driver is unknown", nullptr, nullptr, nullptr, {"unknown"}, accelerated, false},
    {"only a virtual GEM node", nullptr, nullptr, nullptr, {"vgem"}, software, false},
    {"virtual and real nodes", nullptr, nullptr, nullptr, {"vkms", "amdgpu"}, accelerated, false},
    {"Mesa told to render in software", nullptr, "1", nullptr, {"i915"}, software, false},
    {"LIBGL_ALWAYS_SOFTWARE=true", nullptr, "true", nullptr, {"i915"}, software, false},
    {"LIBGL_ALWAYS_SOFTWARE=0", nullptr, "0", nullptr, {"i915"}, accelerated, false},
    {"LIBGL_ALWAYS_SOFTWARE empty", nullptr, "", nullptr, {"i915"}, accelerated, false},
    {"llvmpipe asked for", nullptr, nullptr, "llvmpipe", {"amdgpu"}, software, false},
    {"softpipe asked for", nullptr, nullptr, "softpipe", {"amdgpu"}, software, false},
    {"a hardware gallium driver", nullptr, nullptr, "radeonsi", {"amdgpu"}, accelerated, false},
    // The override wins over the machine.
    {"override software on a GPU", "software", nullptr, nullptr, {"i915"}, software, false},
    {"override accelerated without GPU", "accelerated", nullptr, nullptr, {}, accelerated, false},
    {"override accelerated with llvmpipe",
     "accelerated",
     nullptr,
     "llvmpipe",
     {},
     accelerated,
     false},
    {"override auto", "auto", nullptr, nullptr, {"i915"}, accelerated, false},
    {"override auto without GPU", "auto", nullptr, nullptr, {}, software, false},
    {"empty override", "", nullptr, nullptr, {}, software, false},
    // A value not understood: automatic, with a warning.
    {"unknown override, GPU", "gpu", nullptr, nullptr, {"i915"}, accelerated, true},
    {"unknown override, no GPU", "fast", nullptr, nullptr, {}, software, true},
    {"override in capitals", "SOFTWARE", nullptr, nullptr, {"i915"}, accelerated, true},
};

TEST(RenderingPath, ChosenFromTheEnvironmentAndTheRenderNodes) {
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.name);
    const RenderingChoice choice = choose_rendering_path(
        {c.override_value, c.libgl_always_software, c.gallium_driver, c.drivers});
    EXPECT_EQ(choice.path, c.expected);
    EXPECT_EQ(!choice.warning.empty(), c.warns) << choice.warning;
    if (c.warns) {
      EXPECT_NE(choice.warning.find(std::string("TAVELMIR_RENDERING=") + c.override_value),
                std::string::npos)
          << choice.warning;
    }
  }
}

TEST(RenderingPath, OtherPathSwapsBothWays) {
  EXPECT_EQ(other_path(software), accelerated);
  EXPECT_EQ(other_path(accelerated), software);
}

TEST(EngineEnvironment, OnlyTheSoftwarePathTurnsTheDmabufRendererOff) {
  // On the accelerated path the DMA-BUF renderer is how the GPU's frames reach the window.
  EXPECT_TRUE(engine_environment(accelerated).empty());
  const auto variables = engine_environment(software);
  ASSERT_EQ(variables.size(), 1u);
  EXPECT_EQ(variables[0].name, "WEBKIT_DISABLE_DMABUF_RENDERER");
  EXPECT_EQ(variables[0].value, "1");
  // The programs the shell starts must not inherit it.
  EXPECT_TRUE(std::ranges::any_of(util::ENGINE_VARIABLES,
                                  [&](const char* name) { return variables[0].name == name; }));
}

TEST(EngineEnvironment, SetsWhatIsUnsetAndKeepsTheUsersOwnValues) {
  constexpr const char* USERS = "TAVELMIR_TEST_ENGINE_USERS";
  constexpr const char* UNSET = "TAVELMIR_TEST_ENGINE_UNSET";
  ::setenv(USERS, "0", 1);
  ::unsetenv(UNSET);
  const std::vector<EngineVariable> variables{{USERS, "1"}, {UNSET, "1"}};
  apply_engine_environment(variables);
  EXPECT_STREQ(std::getenv(USERS), "0");
  EXPECT_STREQ(std::getenv(UNSET), "1");
  ::unsetenv(USERS);
  ::unsetenv(UNSET);
}

}  // namespace
}  // namespace tavelmir::platform::gtk
