// How the web view draws on this machine: through the GPU (WebKit's default, accelerated
// compositing) or in software without compositing. Where GL itself runs on the CPU
// (llvmpipe, softpipe, swrast) or there is no GPU at all, accelerated compositing only adds
// a software GL pipeline: the page paints later and the web process uses more memory.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavelmir::platform::gtk {

enum class RenderingPath { accelerated, software };

// The environment variable that overrides the choice: "accelerated", "software" or "auto".
inline constexpr std::string_view RENDERING_OVERRIDE_VARIABLE = "TAVELMIR_RENDERING";

// What the choice is made from. Null pointers: the variable is not set.
struct RenderingInputs {
  const char* override_value = nullptr;         // TAVELMIR_RENDERING
  const char* libgl_always_software = nullptr;  // LIBGL_ALWAYS_SOFTWARE (Mesa)
  const char* gallium_driver = nullptr;         // GALLIUM_DRIVER (Mesa)
  // The kernel driver behind each GPU render node (/dev/dri/renderD*), e.g. "i915",
  // "amdgpu", "vgem"; empty when the machine has none.
  std::vector<std::string> render_node_drivers;
};

struct RenderingChoice {
  RenderingPath path = RenderingPath::accelerated;
  std::string warning;  // non-empty: the override was not understood and was ignored
};

RenderingChoice choose_rendering_path(const RenderingInputs& inputs);

// This process's environment and the render nodes under /sys/class/drm: a directory listing
// and a few environment variables, no GL or EGL initialisation.
RenderingInputs read_rendering_inputs();

// The other path: where the web view goes after its web process died before painting.
constexpr RenderingPath other_path(RenderingPath path) {
  return path == RenderingPath::software ? RenderingPath::accelerated : RenderingPath::software;
}

std::string_view to_string(RenderingPath path);

// An environment variable the engine reads while the display opens and the web context is
// made.
struct EngineVariable {
  std::string_view name;
  std::string_view value;
};

// What the engine is told for the path. On the software path WebKit's DMA-BUF renderer is
// off: with it, making the web context sets up EGL and Mesa's software GL on the main
// thread before any web process exists; without it that set-up comes later and overlaps
// the web process's start, and the page paints sooner. Nothing is drawn through it there.
std::vector<EngineVariable> engine_environment(RenderingPath path);

// Sets each variable that is not set already (the user's own value wins). Called before
// GTK and WebKit start threads that read the environment.
void apply_engine_environment(std::span<const EngineVariable> variables);

}  // namespace tavelmir::platform::gtk
