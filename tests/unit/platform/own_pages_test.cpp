// What both of the shell's own pages (a service out of reach, a page that keeps crashing)
// give assistive technology and the system's colours: a language, one real heading, the way
// back as a link, a visible focus, and styles for a light theme and for forced colours.
#include <gtest/gtest.h>

#include <string>

#include "platform/page/offline_page.h"
#include "platform/page/page_crashes.h"

namespace tavelmir::platform {
namespace {

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t found = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
  return found;
}

TEST(OwnPages, AreReadableByAssistiveTechnologyAndFollowTheSystemsColours) {
  const struct {
    const char* page;
    std::string html;
    std::string link;  // the one link, as it is written
  } pages[] = {
      {"offline", offline_page_html("Tavelmir", LoadFailure::NotAnswering, "https://t.example/a"),
       "<a id=\"retry\" href=\"https://t.example/a\">Retry</a>"},
      {"crash", crash_page_html("https://t.example/"),
       "<a id=\"reload\" href=\"https://t.example/\">Open Tavelmir again</a>"},
  };
  for (const auto& p : pages) {
    SCOPED_TRACE(p.page);
    EXPECT_NE(p.html.find("<html lang=\"en\">"), std::string::npos) << p.html;
    EXPECT_EQ(occurrences(p.html, "<h1>"), 1u) << "one heading";
    EXPECT_EQ(occurrences(p.html, "</h1>"), 1u);
    EXPECT_LT(p.html.find("<h1>"), p.html.find("<a ")) << "the heading comes first";
    EXPECT_NE(p.html.find(p.link), std::string::npos) << "a real link with its words";
    EXPECT_EQ(occurrences(p.html, "<a "), 1u);
    EXPECT_NE(p.html.find("<main>"), std::string::npos);
    EXPECT_NE(p.html.find("name=\"color-scheme\" content=\"dark light\""), std::string::npos);
    EXPECT_NE(p.html.find("a:focus-visible { outline:"), std::string::npos) << "visible focus";
    EXPECT_NE(p.html.find("@media (prefers-color-scheme: light)"), std::string::npos);
    EXPECT_NE(p.html.find("@media (prefers-contrast: more)"), std::string::npos);
    // Under forced colours the page uses the system's colour keywords alone.
    const auto forced = p.html.find("@media (forced-colors: active)");
    ASSERT_NE(forced, std::string::npos);
    const std::string block = p.html.substr(forced, p.html.find("\n}\n", forced) - forced);
    for (const char* keyword : {"Canvas;", "CanvasText;", "LinkText;", "Highlight;"}) {
      EXPECT_NE(block.find(keyword), std::string::npos) << keyword << " in " << block;
    }
    EXPECT_EQ(block.find('#'), std::string::npos) << "no colour of our own: " << block;
    for (const char* absent : {"outline: none", "outline:none", "tabindex=\"-1\""}) {
      EXPECT_EQ(p.html.find(absent), std::string::npos) << absent;
    }
  }
}

}  // namespace
}  // namespace tavelmir::platform
