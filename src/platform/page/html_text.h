// Text and style placed inside the shell's own HTML pages.
#pragma once

#include <string>
#include <string_view>

namespace tavelmir::platform {

// `text` with the characters that mean something in HTML (& < > " ') written as
// references, so that it stays text in element content and in quoted attributes.
std::string html_escaped(std::string_view text);

// The look every own page shares: centred text on the window's background colour, with one
// link drawn as a button. A <style> element's content.
inline constexpr std::string_view OWN_PAGE_STYLE =
    "body { margin: 0; height: 100vh; display: flex; align-items: center;"
    " justify-content: center; background: #0d0e16; color: #e8e9f0;"
    " font: 16px/1.5 sans-serif; }\n"
    "main { max-width: 32em; padding: 2em; text-align: center; }\n"
    "a { display: inline-block; margin-top: 1em; padding: 0.75em 1.5em;"
    " border-radius: 0.5em; background: #3d6cf0; color: #ffffff;"
    " text-decoration: none; font-weight: bold; }\n";

}  // namespace tavelmir::platform
