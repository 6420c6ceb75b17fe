// The application identity a shortcut (.lnk, the Shell Link format) carries: the
// System.AppUserModel.ID property in the link's property store data block. Windows ties a
// taskbar button, a pin and notifications to the shortcut through it. The shell writes it
// itself through IPropertyStore; where a shell does not keep it in the file (Wine), the
// installer's shortcut tool adds the block.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace tavelmir::installer {

// The link's System.AppUserModel.ID, none when it carries none; an error when the bytes
// are not a whole shell link.
Result<std::optional<std::u16string>> read_app_user_model_id(std::span<const std::uint8_t> link);

// The link with `identifier` as its System.AppUserModel.ID: unchanged when it already
// carries it, else with a property store block of its own before the terminal block.
Result<std::vector<std::uint8_t>> with_app_user_model_id(std::span<const std::uint8_t> link,
                                                         std::u16string_view identifier);

}  // namespace tavelmir::installer
