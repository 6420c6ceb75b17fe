#include "platform/page/shell_keys.h"

#include <array>

namespace tavelmir::platform {
namespace {

struct Binding {
  Key key;
  Modifiers modifiers;
  ShellAction action;
};

constexpr Modifiers CTRL = Modifiers::Control;
constexpr Modifiers SHIFT = Modifiers::Shift;
constexpr Modifiers ALT = Modifiers::Alt;
constexpr Modifiers NONE = Modifiers::None;

// Keys the page did not take, in either scope.
constexpr std::array PAGE_BINDINGS{
    Binding{Key::F5, NONE, ShellAction::Reload},
    Binding{Key::R, CTRL, ShellAction::Reload},
    Binding{Key::F5, SHIFT, ShellAction::ReloadBypassingCache},
    Binding{Key::R, CTRL | SHIFT, ShellAction::ReloadBypassingCache},
    Binding{Key::Left, ALT, ShellAction::Back},
    Binding{Key::Right, ALT, ShellAction::Forward},
    Binding{Key::F, CTRL, ShellAction::Find},
    Binding{Key::F3, NONE, ShellAction::FindNext},
    Binding{Key::F3, SHIFT, ShellAction::FindPrevious},
    Binding{Key::F7, NONE, ShellAction::ToggleCaretBrowsing},
    Binding{Key::F6, NONE, ShellAction::NextPane},
    Binding{Key::F6, SHIFT, ShellAction::PreviousPane},
    Binding{Key::F4, ALT, ShellAction::CloseWindow},
    Binding{Key::Space, ALT, ShellAction::WindowMenu},
};

// The find bar's field adds its own; Left and Right with Alt stay the field's there.
constexpr std::array FIND_BAR_BINDINGS{
    Binding{Key::Enter, NONE, ShellAction::FindNext},
    Binding{Key::Enter, SHIFT, ShellAction::FindPrevious},
    Binding{Key::Escape, NONE, ShellAction::CloseFind},
};

template <std::size_t N>
std::optional<ShellAction> look_up(const std::array<Binding, N>& table, KeyPress press) {
  for (const Binding& binding : table) {
    if (binding.key == press.key && binding.modifiers == press.modifiers) return binding.action;
  }
  return std::nullopt;
}

}  // namespace

std::optional<ShellAction> shell_action(KeyPress press, KeyScope scope) {
  if (scope == KeyScope::FindBar) {
    if (press.key == Key::Left || press.key == Key::Right) return std::nullopt;
    if (auto action = look_up(FIND_BAR_BINDINGS, press)) return action;
  }
  return look_up(PAGE_BINDINGS, press);
}

ShellAction shell_action(MouseButton button) {
  return button == MouseButton::Back ? ShellAction::Back : ShellAction::Forward;
}

}  // namespace tavelmir::platform
