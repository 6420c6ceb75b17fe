#include "platform/gtk/rendering_path.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace tavelmir::platform::gtk {
namespace {

bool set_and_true(const char* value) {
  if (value == nullptr) return false;
  const std::string_view text(value);
  return !text.empty() && text != "0" && text != "false";
}

// Mesa's CPU rasterisers, as GALLIUM_DRIVER names them.
bool is_software_gallium(const char* driver) {
  if (driver == nullptr) return false;
  constexpr std::array<std::string_view, 4> names{"llvmpipe", "softpipe", "swrast", "swr"};
  return std::ranges::find(names, std::string_view(driver)) != names.end();
}

// Kernel drivers that offer a render node without any GPU behind it.
bool is_virtual_render_driver(std::string_view driver) {
  constexpr std::array<std::string_view, 2> names{"vgem", "vkms"};
  return std::ranges::find(names, driver) != names.end();
}

}  // namespace

RenderingChoice choose_rendering_path(const RenderingInputs& inputs) {
  RenderingChoice choice;
  if (inputs.override_value != nullptr) {
    const std::string_view value(inputs.override_value);
    if (value == "accelerated") return {RenderingPath::accelerated, {}};
    if (value == "software") return {RenderingPath::software, {}};
    if (value != "auto" && !value.empty()) {
      choice.warning = std::string(RENDERING_OVERRIDE_VARIABLE) + "=" + std::string(value) +
                       " is not one of accelerated, software, auto: choosing automatically";
    }
  }
  const bool gpu = std::ranges::any_of(inputs.render_node_drivers, [](const std::string& driver) {
    return !is_virtual_render_driver(driver);
  });
  const bool software_gl =
      set_and_true(inputs.libgl_always_software) || is_software_gallium(inputs.gallium_driver);
  choice.path = gpu && !software_gl ? RenderingPath::accelerated : RenderingPath::software;
  return choice;
}

RenderingInputs read_rendering_inputs() {
  RenderingInputs inputs;
  inputs.override_value = std::getenv(std::string(RENDERING_OVERRIDE_VARIABLE).c_str());
  inputs.libgl_always_software = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  inputs.gallium_driver = std::getenv("GALLIUM_DRIVER");
  namespace fs = std::filesystem;
  std::error_code error;
  for (fs::directory_iterator it("/sys/class/drm", error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with("renderD")) continue;
    std::error_code link_error;
    const fs::path driver = fs::read_symlink(it->path() / "device" / "driver", link_error);
    // A render node whose driver cannot be read still stands for a GPU.
    inputs.render_node_drivers.push_back(link_error ? std::string("unknown")
                                                    : driver.filename().string());
  }
  return inputs;
}

std::string_view to_string(RenderingPath path) {
  return path == RenderingPath::software ? "software" : "accelerated";
}

std::vector<EngineVariable> engine_environment(RenderingPath path) {
  if (path == RenderingPath::accelerated) return {};
  return {{"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}};
}

void apply_engine_environment(std::span<const EngineVariable> variables) {
  for (const auto& variable : variables) {
    ::setenv(std::string(variable.name).c_str(), std::string(variable.value).c_str(),
             /*overwrite=*/0);
  }
}

}  // namespace tavelmir::platform::gtk
