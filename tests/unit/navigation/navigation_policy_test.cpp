#include "navigation/navigation_policy.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "navigation/main_window.h"
#include "support/shell_app.h"
#include "tavelmir/build_settings.h"

namespace tavelmir::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::string HOST(build::SERVICE_HOST);
const std::string GOOGLE(build::GOOGLE_SIGNIN_HOST);

std::string upper(std::string text) {
  for (char& c : text) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  return text;
}

// The host with its first Latin letter that has a Cyrillic twin replaced by that twin.
std::string look_alike(const std::string& host) {
  const std::pair<char, const char*> twins[] = {{'a', "\xD0\xB0"},
                                                {'o', "\xD0\xBE"},
                                                {'e', "\xD0\xB5"},
                                                {'c', "\xD1\x81"},
                                                {'p', "\xD1\x80"}};
  for (std::size_t i = 0; i < host.size(); ++i) {
    for (const auto& [latin, cyrillic] : twins) {
      if (host[i] == latin) return host.substr(0, i) + cyrillic + host.substr(i + 1);
    }
  }
  return "\xD1\x95" + host;
}

std::string percent_encoded_first_letter(const std::string& host) {
  static const char* hex = "0123456789ABCDEF";
  const auto c = static_cast<unsigned char>(host[0]);
  return std::string("%") + hex[c >> 4] + hex[c & 15] + host.substr(1);
}

struct PolicyCase {
  std::string name;
  std::string url;
  bool allowed;
  std::optional<std::string> opened;  // the text handed to the opener, if any
};

std::vector<PolicyCase> policy_cases() {
  const std::string service = "https://" + HOST;
  return {
      {"start URL", service + "/", true, {}},
      {"service path, query, fragment", service + "/story/7?x=1#top", true, {}},
      {"service with a port", "https://" + HOST + ":8443/", true, {}},
      {"service with userinfo", "https://user:pw@" + HOST + "/", true, {}},
      {"subdomain", "https://www." + HOST + "/", true, {}},
      {"deep subdomain", "https://a.b.c." + HOST + "/x", true, {}},
      {"upper-case host is normalised", "https://" + upper(HOST) + "/", true, {}},
      {"percent-encoded host is normalised",
       "https://" + percent_encoded_first_letter(HOST) + "/",
       true,
       {}},
      {"userinfo trick", "https://" + HOST + "@evil.example/", false,
       "https://" + HOST + "@evil.example/"},
      {"fragment trick", "https://evil.example/#@" + HOST, false, "https://evil.example/#@" + HOST},
      {"ends with the host without the dot", "https://evil" + HOST + "/", false,
       "https://evil" + HOST + "/"},
      {"host followed by a further label", "https://" + HOST + ".evil.example/", false,
       "https://" + HOST + ".evil.example/"},
      {"trailing dot", "https://" + HOST + "./", false, "https://" + HOST + "./"},
      {"internationalised look-alike", "https://" + look_alike(HOST) + "/", false, std::nullopt},
      {"http on the service host", "http://" + HOST + "/", false, "http://" + HOST + "/"},
      {"Google sign-in", "https://" + GOOGLE + "/o/oauth2/v2/auth?x=1", true, {}},
      {"Google sign-in over http", "http://" + GOOGLE + "/", false, "http://" + GOOGLE + "/"},
      {"Google subdomain", "https://x." + GOOGLE + "/", false, "https://x." + GOOGLE + "/"},
      {"other https site", "https://example.com/a?b#c", false, "https://example.com/a?b#c"},
      {"about:blank", "about:blank", true, {}},
      {"about:srcdoc", "about:srcdoc", true, {}},
      {"asset scheme", "tavelmir-asset://localhost/index.html", true, {}},
      {"mailto", "mailto:someone@example.com", false, "mailto:someone@example.com"},
      {"tel", "tel:+15551234567", false, "tel:+15551234567"},
      {"data", "data:text/html,<p>hi</p>", false, {}},
      {"blob", "blob:https://" + HOST + "/0b1e", false, {}},
      {"file", "file:///etc/passwd", false, {}},
      {"ftp", "ftp://example.com/file", false, {}},
      {"javascript", "javascript:alert(1)", false, {}},
      {"own scheme inside the page", "tavelmir://open/story?id=42", false, {}},
  };
}

class AllowNavigation : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(AllowNavigation, AnswersAndHandsOutExactlyTheExternalLinks) {
  const auto& c = GetParam();
  ShellApp shell;
  ASSERT_TRUE(shell.app);
  auto url = url::parse(c.url);
  ASSERT_TRUE(url) << c.url;

  EXPECT_EQ(navigation::allow_navigation(*shell.app, *url), c.allowed);

  if (c.name == "internationalised look-alike") {
    // Handed out in its ASCII form, whatever that is.
    EXPECT_THAT(shell.opened->texts(), ElementsAre(std::string(url->href())));
    EXPECT_TRUE(url->hostname().starts_with("xn--") ||
                url->hostname().find(".xn--") != std::string_view::npos);
  } else if (c.opened) {
    EXPECT_THAT(shell.opened->texts(), ElementsAre(*c.opened));
  } else {
    EXPECT_THAT(shell.opened->texts(), IsEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(Urls, AllowNavigation, ::testing::ValuesIn(policy_cases()),
                         [](const auto& info) {
                           std::string name;
                           for (char c : info.param.name) name += std::isalnum(c) ? c : '_';
                           return name;
                         });

TEST(HandleNewWindow, OpensNothingInsideAndHandsOutExternalSchemes) {
  const std::string service = "https://" + HOST + "/story/1";
  struct Case {
    std::string url;
    std::optional<std::string> opened;
  };
  const Case cases[] = {
      {service, service},  // even the service itself goes to the system's browser
      {"https://example.com/", "https://example.com/"},
      {"http://example.com/", "http://example.com/"},
      {"mailto:a@example.com", "mailto:a@example.com"},
      {"tel:123", "tel:123"},
      {"about:blank", std::nullopt},
      {"data:text/plain,x", std::nullopt},
      {"javascript:void(0)", std::nullopt},
      {"tavelmir://open/story?id=1", std::nullopt},
  };
  for (const auto& c : cases) {
    ShellApp shell;
    ASSERT_TRUE(shell.app);
    EXPECT_EQ(navigation::handle_new_window(*shell.app, parsed(c.url), {"width=100"}),
              platform::NewWindowResponse::Deny);
    if (c.opened) {
      EXPECT_THAT(shell.opened->texts(), ElementsAre(*c.opened)) << c.url;
    } else {
      EXPECT_THAT(shell.opened->texts(), IsEmpty()) << c.url;
    }
  }
}

TEST(IsExternalScheme, ExactlyHttpHttpsMailtoTel) {
  EXPECT_TRUE(navigation::is_external_scheme(parsed("HTTP://x/")));
  EXPECT_TRUE(navigation::is_external_scheme(parsed("https://x/")));
  EXPECT_TRUE(navigation::is_external_scheme(parsed("MailTo:x")));
  EXPECT_TRUE(navigation::is_external_scheme(parsed("tel:1")));
  EXPECT_FALSE(navigation::is_external_scheme(parsed("ftp://x/")));
  EXPECT_FALSE(navigation::is_external_scheme(parsed("https-x://x/")));
  EXPECT_FALSE(navigation::is_external_scheme(parsed("telnet://x/")));
}

TEST(OpenExternally, DropsTheOpenersError) {
  HeadlessSetup setup;
  platform::AppBuilder builder(std::move(setup.backend));
  int calls = 0;
  builder.facility(std::make_shared<services::OpenerFacility>([&calls](std::string_view) {
    ++calls;
    return fail("no handler for this scheme");
  }));
  auto app = app_of(std::move(builder).build(config::build_app_context().value()));
  ASSERT_TRUE(app);

  EXPECT_FALSE(navigation::allow_navigation(*app, parsed("tel:1")));
  EXPECT_EQ(calls, 1);
}

TEST(AllowNavigation, FollowsTheServiceOfTheApplicationsContext) {
  HeadlessSetup setup;
  platform::AppBuilder builder(std::move(setup.backend));
  builder.facility(
      std::make_shared<services::OpenerFacility>([](std::string_view) { return Status{}; }));
  auto app = app_of(
      std::move(builder).build(config::build_app_context("https://staging.example:8443").value()));
  ASSERT_TRUE(app);

  const struct {
    std::string url;
    bool allowed;
  } cases[] = {
      {"https://staging.example:8443/story/7", true},
      {"https://help.staging.example/", true},
      {"https://" + GOOGLE + "/signin", true},
      {"https://" + HOST + "/", HOST == "staging.example"},  // the build's own service
      {"https://example/", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(navigation::allow_navigation(*app, parsed(c.url)), c.allowed) << c.url;
  }
}

TEST(WiredHooks, TheMainWindowAsksThePolicy) {
  ShellApp shell;
  ASSERT_TRUE(shell.app);
  ASSERT_TRUE(navigation::setup_main_window(*shell.app));

  EXPECT_EQ(shell.world->page_navigates("main", parsed("https://" + HOST + "/x")), true);
  EXPECT_EQ(shell.world->page_navigates("main", parsed("https://example.com/")), false);
  EXPECT_EQ(shell.world->page_opens_window("main", parsed("https://" + HOST + "/y")),
            platform::NewWindowResponse::Deny);
  EXPECT_THAT(shell.opened->texts(), ElementsAre("https://example.com/", "https://" + HOST + "/y"));
}

}  // namespace
}  // namespace tavelmir::testing
