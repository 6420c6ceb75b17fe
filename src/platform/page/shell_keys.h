// The keys and mouse buttons the shell acts on itself, whatever the page is. Each back end
// describes a key press it saw in these neutral terms and asks what it means; the answer
// is the same on every edition.
#pragma once

#include <cstdint>
#include <optional>

namespace tavelmir::platform {

// The keys of the table; every other key is Other.
enum class Key : std::uint8_t {
  Other,
  F,
  R,
  F3,
  F4,
  F5,
  F6,
  F7,
  Left,
  Right,
  Enter,
  Escape,
  Space,
};

// Modifier keys held with a key, as a set of bits. Meta is the Super / Windows key.
enum class Modifiers : std::uint8_t { None = 0, Control = 1, Shift = 2, Alt = 4, Meta = 8 };
constexpr Modifiers operator|(Modifiers a, Modifiers b) {
  return static_cast<Modifiers>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}

struct KeyPress {
  Key key = Key::Other;
  Modifiers modifiers = Modifiers::None;
};

enum class ShellAction : std::uint8_t {
  Reload,
  ReloadBypassingCache,
  Back,
  Forward,
  Find,
  FindNext,
  FindPrevious,
  CloseFind,
  ToggleCaretBrowsing,
  // The keyboard to the window's next or previous part (the page, the find bar when open).
  NextPane,
  PreviousPane,
  // The system's own keys: the window's close and its window menu. They belong to the
  // window, never to the page; on Linux the window manager takes them before the shell.
  CloseWindow,
  WindowMenu,
};

// Where the key went: to the page (which did not consume it), or to the find bar's field.
enum class KeyScope : std::uint8_t { Page, FindBar };

// The action of `press` in `scope`, or none when the shell leaves the key alone. The
// modifiers must be exactly the table's: Ctrl+Alt+R is not Ctrl+R.
std::optional<ShellAction> shell_action(KeyPress press, KeyScope scope);

// Mouse buttons beyond the usual three, by the X / Win32 convention: 8 (XBUTTON1) is back,
// 9 (XBUTTON2) forward.
enum class MouseButton : std::uint8_t { Back, Forward };
ShellAction shell_action(MouseButton button);

}  // namespace tavelmir::platform
