// Text and style placed inside the shell's own HTML pages.
#pragma once

#include <string>
#include <string_view>

namespace tavelmir::platform {

// `text` with the characters that mean something in HTML (& < > " ') written as
// references, so that it stays text in element content and in quoted attributes.
std::string html_escaped(std::string_view text);

// The language of the own pages' words, for their <html lang>; the words and this change
// together.
inline constexpr std::string_view OWN_PAGE_LANGUAGE = "en";

// The head elements every own page starts with after its <html>: the encoding, and that
// it is drawn in dark or light as the system asks.
inline constexpr std::string_view OWN_PAGE_META =
    "<meta charset=\"utf-8\">\n<meta name=\"color-scheme\" content=\"dark light\">\n";

// The look every own page shares: centred text on the window's background colour, with one
// link drawn as a button and a focus ring that shows where the keyboard is. A light system
// theme gets light colours; under forced colours (Windows' high contrast, or a browser's
// own) and a request for more contrast the system's colours and plain borders draw it
// instead. A <style> element's content.
inline constexpr std::string_view OWN_PAGE_STYLE =
    ":root { color-scheme: dark light; }\n"
    "body { margin: 0; height: 100vh; display: flex; align-items: center;"
    " justify-content: center; background: #0d0e16; color: #e8e9f0;"
    " font: 16px/1.5 sans-serif; }\n"
    "main { max-width: 32em; padding: 2em; text-align: center; }\n"
    "a { display: inline-block; margin-top: 1em; padding: 0.75em 1.5em;"
    " border: 2px solid transparent; border-radius: 0.5em; background: #3d6cf0;"
    " color: #ffffff; text-decoration: none; font-weight: bold; }\n"
    "a:focus-visible { outline: 3px solid #8fb0ff; outline-offset: 3px; }\n"
    "@media (prefers-color-scheme: light) {\n"
    " body { background: #f6f6fa; color: #14151f; }\n"
    " a { background: #2450d8; }\n"
    " a:focus-visible { outline-color: #14151f; }\n"
    "}\n"
    "@media (prefers-contrast: more) {\n"
    " a { border-color: currentColor; text-decoration: underline; }\n"
    "}\n"
    "@media (forced-colors: active) {\n"
    " body { background: Canvas; color: CanvasText; }\n"
    " a { background: ButtonFace; color: LinkText; border-color: LinkText;"
    " text-decoration: underline; }\n"
    " a:focus-visible { outline-color: Highlight; }\n"
    "}\n";

}  // namespace tavelmir::platform
