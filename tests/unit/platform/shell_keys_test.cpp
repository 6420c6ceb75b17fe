// The keys the shell acts on: each binding in its scope, and the near misses that must stay
// the page's (another modifier held, a find-bar key outside the find bar).
#include "platform/page/shell_keys.h"

#include <gtest/gtest.h>

#include <optional>

namespace tavelmir::platform {
namespace {

constexpr Modifiers NONE = Modifiers::None;
constexpr Modifiers CTRL = Modifiers::Control;
constexpr Modifiers SHIFT = Modifiers::Shift;
constexpr Modifiers ALT = Modifiers::Alt;
constexpr Modifiers META = Modifiers::Meta;

struct Case {
  Key key;
  Modifiers modifiers;
  KeyScope scope;
  std::optional<ShellAction> action;
};

TEST(ShellKeys, EachKeyMeansItsActionInItsScopeOnly) {
  using enum ShellAction;
  const KeyScope PAGE = KeyScope::Page;
  const KeyScope BAR = KeyScope::FindBar;
  const Case cases[] = {
      {Key::F5, NONE, PAGE, Reload},
      {Key::R, CTRL, PAGE, Reload},
      {Key::F5, SHIFT, PAGE, ReloadBypassingCache},
      {Key::R, CTRL | SHIFT, PAGE, ReloadBypassingCache},
      {Key::Left, ALT, PAGE, Back},
      {Key::Right, ALT, PAGE, Forward},
      {Key::F, CTRL, PAGE, Find},
      {Key::F3, NONE, PAGE, FindNext},
      {Key::F3, SHIFT, PAGE, FindPrevious},
      {Key::F7, NONE, PAGE, ToggleCaretBrowsing},
      {Key::F6, NONE, PAGE, NextPane},
      {Key::F6, SHIFT, PAGE, PreviousPane},
      {Key::F4, ALT, PAGE, CloseWindow},
      {Key::Space, ALT, PAGE, WindowMenu},
      // The find bar's own keys, and the page's keys that still work there.
      {Key::Enter, NONE, BAR, FindNext},
      {Key::Enter, SHIFT, BAR, FindPrevious},
      {Key::F3, NONE, BAR, FindNext},
      {Key::F3, SHIFT, BAR, FindPrevious},
      {Key::Escape, NONE, BAR, CloseFind},
      {Key::F5, NONE, BAR, Reload},
      {Key::R, CTRL | SHIFT, BAR, ReloadBypassingCache},
      {Key::F, CTRL, BAR, Find},
      {Key::F6, NONE, BAR, NextPane},
      {Key::F6, SHIFT, BAR, PreviousPane},
      {Key::F7, NONE, BAR, ToggleCaretBrowsing},
      {Key::F4, ALT, BAR, CloseWindow},
      // Enter and Esc belong to the page outside the bar; Alt+arrows to the bar's field.
      {Key::Enter, NONE, PAGE, std::nullopt},
      {Key::Enter, SHIFT, PAGE, std::nullopt},
      {Key::Escape, NONE, PAGE, std::nullopt},
      {Key::Left, ALT, BAR, std::nullopt},
      {Key::Right, ALT, BAR, std::nullopt},
      // Another modifier held, or one missing: not the binding.
      {Key::R, NONE, PAGE, std::nullopt},
      {Key::F, NONE, PAGE, std::nullopt},
      {Key::R, CTRL | ALT, PAGE, std::nullopt},
      {Key::F, CTRL | SHIFT, PAGE, std::nullopt},
      {Key::F, CTRL | META, PAGE, std::nullopt},
      {Key::F5, CTRL, PAGE, std::nullopt},
      {Key::F5, META, PAGE, std::nullopt},
      {Key::Left, NONE, PAGE, std::nullopt},
      {Key::Left, ALT | SHIFT, PAGE, std::nullopt},
      {Key::Right, CTRL, PAGE, std::nullopt},
      {Key::Enter, CTRL, BAR, std::nullopt},
      {Key::Escape, SHIFT, BAR, std::nullopt},
      {Key::F4, NONE, PAGE, std::nullopt},
      {Key::F4, CTRL, PAGE, std::nullopt},
      {Key::Space, NONE, PAGE, std::nullopt},
      {Key::Space, CTRL, PAGE, std::nullopt},
      {Key::Space, NONE, BAR, std::nullopt},
      {Key::F6, CTRL, PAGE, std::nullopt},
      {Key::F7, SHIFT, PAGE, std::nullopt},
      {Key::Other, CTRL, PAGE, std::nullopt},
      {Key::Other, NONE, BAR, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shell_action(KeyPress{c.key, c.modifiers}, c.scope), c.action)
        << "key " << static_cast<int>(c.key) << " modifiers " << static_cast<int>(c.modifiers)
        << (c.scope == PAGE ? " on the page" : " in the find bar");
  }
}

TEST(ShellKeys, TheMouseSideButtonsGoBackAndForward) {
  EXPECT_EQ(shell_action(MouseButton::Back), ShellAction::Back);
  EXPECT_EQ(shell_action(MouseButton::Forward), ShellAction::Forward);
}

}  // namespace
}  // namespace tavelmir::platform
