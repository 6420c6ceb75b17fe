// The shell's own page for a service that cannot be reached.
#include "platform/page/offline_page.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tavelmir::platform {
namespace {

TEST(OfflinePage, SaysTheCauseInTheUsersWords) {
  const struct {
    LoadFailure failure;
    std::string words;  // must appear in the sentence
  } cases[] = {
      {LoadFailure::NoNetwork, "not connected to a network"},
      {LoadFailure::NotAnswering, "service is not answering"},
      {LoadFailure::Certificate, "certificate"},
      {LoadFailure::Proxy, "proxy"},
  };
  std::set<std::string_view> sentences;
  for (const auto& c : cases) {
    const std::string_view sentence = failure_words(c.failure);
    EXPECT_NE(sentence.find(c.words), std::string_view::npos) << sentence;
    sentences.insert(sentence);
    const std::string html = offline_page_html("Tavelmir", c.failure, "https://tavelmir.app/");
    // The apostrophe of "service's" is escaped like the rest.
    std::string escaped(sentence);
    for (auto at = escaped.find('\''); at != std::string::npos; at = escaped.find('\'', at)) {
      escaped.replace(at, 1, "&#39;");
    }
    EXPECT_NE(html.find("<p id=\"cause\">" + escaped + "</p>"), std::string::npos) << html;
  }
  EXPECT_EQ(sentences.size(), std::size(cases)) << "each cause has a sentence of its own";
}

TEST(OfflinePage, ShowsTheNameAndOneRetryLinkToTheUrl) {
  const std::string html =
      offline_page_html("Tavelmir", LoadFailure::NoNetwork, "https://tavelmir.app/story/42?a=1");
  EXPECT_NE(html.find("<h1>Tavelmir cannot be reached</h1>"), std::string::npos);
  EXPECT_NE(html.find("<a id=\"retry\" href=\"https://tavelmir.app/story/42?a=1\">Retry</a>"),
            std::string::npos);
  EXPECT_EQ(html.find("<a "), html.rfind("<a ")) << "one link";
  EXPECT_NE(html.find("background: #0d0e16"), std::string::npos);
}

TEST(OfflinePage, EscapesWhatItInsertsAndLoadsNothing) {
  const std::string html =
      offline_page_html("<b>Tav&\"el'</b>", LoadFailure::Proxy,
                        "https://tavelmir.app/\"><script>alert(1)</script><a href='x'>");
  EXPECT_NE(html.find("&lt;b&gt;Tav&amp;&quot;el&#39;&lt;/b&gt;"), std::string::npos) << html;
  EXPECT_NE(html.find("href=\"https://tavelmir.app/&quot;&gt;&lt;script&gt;alert(1)&lt;/"
                      "script&gt;&lt;a href=&#39;x&#39;&gt;\""),
            std::string::npos)
      << html;
  for (const char* absent : {"<script", "<b>", "src=", "url(", "@import"}) {
    EXPECT_EQ(html.find(absent), std::string::npos) << absent;
  }
  EXPECT_NE(html.find("default-src 'none'"), std::string::npos) << "the page loads nothing";
}

}  // namespace
}  // namespace tavelmir::platform
