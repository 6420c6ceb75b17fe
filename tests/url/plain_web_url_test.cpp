// parse() answers plain web URLs in a single pass and leaves the rest to the state
// machine. Wherever the single pass answers, its Url must be the state machine's to the
// last offset; and it must answer the common shapes, or the speed it exists for is lost.
#include "url/plain_web_url.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "url/url.h"

namespace tavelmir::url {
namespace {

// Every offset and flag, so that a getter the comparison forgets still cannot differ.
void expect_same_url(const Url& single_pass, const Url& state_machine, std::string_view input) {
  const Url::Offsets& a = single_pass.offsets();
  const Url::Offsets& b = state_machine.offsets();
  EXPECT_EQ(single_pass.href(), state_machine.href()) << input;
  EXPECT_EQ(a.scheme_end, b.scheme_end) << input;
  EXPECT_EQ(a.username_start, b.username_start) << input;
  EXPECT_EQ(a.username_end, b.username_end) << input;
  EXPECT_EQ(a.password_end, b.password_end) << input;
  EXPECT_EQ(a.host_start, b.host_start) << input;
  EXPECT_EQ(a.host_end, b.host_end) << input;
  EXPECT_EQ(a.port_end, b.port_end) << input;
  EXPECT_EQ(a.pathname_start, b.pathname_start) << input;
  EXPECT_EQ(a.search_start, b.search_start) << input;
  EXPECT_EQ(a.hash_start, b.hash_start) << input;
  EXPECT_EQ(a.port, b.port) << input;
  EXPECT_EQ(a.has_host, b.has_host) << input;
  EXPECT_EQ(a.has_query, b.has_query) << input;
  EXPECT_EQ(a.has_fragment, b.has_fragment) << input;
  EXPECT_EQ(a.opaque_path, b.opaque_path) << input;
}

// Runs the single pass on `input` (already trimmed); when it answers, checks its Url
// against the state machine's. Returns whether it answered.
bool single_pass_agrees(std::string_view input) {
  std::string href;
  Url::Offsets offsets;
  if (!detail::parse_plain_web_url(input, href, offsets)) return false;
  const Url single_pass(std::move(href), offsets);
  const ParseResult state_machine = detail::parse_with_state_machine(input, nullptr);
  EXPECT_TRUE(state_machine) << input << " gave " << single_pass.href();
  if (state_machine) expect_same_url(single_pass, *state_machine, input);
  return true;
}

struct Case {
  std::string_view input;
  bool single_pass;  // whether the single pass is expected to answer
};

TEST(PlainWebUrl, AnswersTheCommonShapesAsTheStateMachineDoes) {
  const Case cases[] = {
      {"https://www.example.com/path/to/page.html?query=value&x=1#section", true},
      {"https://example.com", true},
      {"https://example.com/", true},
      {"http://example.com?q", true},
      {"http://example.com#f", true},
      {"http://example.com?", true},
      {"http://example.com#", true},
      {"http://example.com/?#", true},
      {"HTTPS://WWW.Example.COM/Keep/Case?Q=A#F", true},
      {"hTtP://a/", true},
      {"ws://localhost:9229/devtools", true},
      {"wss://stream.example.com/socket?token=abc", true},
      {"ftp://ftp.example.org/pub/", true},
      {"https://my_host-1.example/", true},
      {"https://a.b.c.d.e.f.example/", true},
      {"https://example.com./trailing-dot", true},
      {"https://./", true},
      {"https://../", true},
      {"https://a../", true},
      {"https://1.example/", true},  // a digit first, but not in the last label
      {"https://ex.a1/", true},      // the last label begins with a letter
      {"https://xnx--a.example/", true},
      {"https://a.bxn--c/", true},
      // Ports: the default one is dropped, leading zeros go, an empty port is none.
      {"https://example.com:443/", true},
      {"http://example.com:80/", true},
      {"ws://example.com:80/", true},
      {"wss://example.com:443/", true},
      {"ftp://example.com:21/", true},
      {"ftp://example.com:80/", true},
      {"https://example.com:80/", true},
      {"http://example.com:0/", true},
      {"http://example.com:00080/", true},
      {"http://example.com:008443", true},
      {"http://example.com:65535/", true},
      {"http://example.com:/", true},
      {"http://example.com:?q", true},
      {"http://example.com:#f", true},
      {"http://example.com:8080", true},
      // Paths, queries and fragments that need nothing: copied.
      {"https://example.com//double//slashes/", true},
      {"https://example.com/a/.b/..c/...", true},
      {"https://example.com/%2e%2e%2f/x", true},  // one segment, not ".."
      {"https://example.com/%2e%2e%2e/x", true},
      {"https://example.com/%2/x", true},
      {"https://example.com/caf%C3%A9?q=%20#%23", true},
      {"https://example.com/p?q=a/../b", true},
      {"https://example.com/p?a?b#c?d#e", true},
      {"https://example.com/p#frag/./../x", true},
      {"https://example.com/!$&()*+,;=:@~_-", true},
      {"https://example.com/p?{}|^`[]", true},
      {"https://example.com/p#{}|^[]#'\\", true},
      {"https://example.com/p?x=\\", true},
      // Left to the state machine.
      {"http://1.2.3.4/", false},
      {"http://example.0x1/", false},
      {"http://example.1./", false},
      {"http://0/", false},
      {"http://a.09/", false},
      {"https://xn--nxasmq6b.example/", false},
      {"https://a.XN--b/", false},
      {"https://Xn--/", false},
      {"http://[::1]/", false},
      {"http://user@example.com/", false},
      {"http://user:pass@example.com/", false},
      {"http://example.com:8080@evil/", false},
      {"http://example.com:65536/", false},
      {"http://example.com:99999999999999999999/", false},
      {"http://example.com:12a/", false},
      {"http://exa%41mple.com/", false},
      {"http://exa mple.com/", false},
      {"http://example.com\\path", false},
      {"http:\\\\example.com/", false},
      {"http:///example.com/", false},
      {"http:/example.com/", false},
      {"http:example.com/", false},
      {"http://", false},
      {"http://:80/", false},
      {"https://example.com/a/./b", false},
      {"https://example.com/a/../b", false},
      {"https://example.com/a/%2e/b", false},
      {"https://example.com/a/%2E%2e/b", false},
      {"https://example.com/a/.%2E", false},
      {"https://example.com/..", false},
      {"https://example.com/.?q", false},
      {"https://example.com/.#f", false},
      {"https://example.com/a\\b", false},
      {"https://example.com/a b", false},
      {"https://example.com/a\"b", false},
      {"https://example.com/a<b>", false},
      {"https://example.com/a{b}", false},
      {"https://example.com/a`b", false},
      {"https://example.com/a\x7F", false},
      {"https://example.com/a\xC3\xA9", false},
      {"https://ex\xC3\xA4mple.com/", false},
      {"https://example.com/p?it's", false},
      {"https://example.com/p?a b", false},
      {"https://example.com/p?<x>", false},
      {"https://example.com/p?\"", false},
      {"https://example.com/p#a b", false},
      {"https://example.com/p#a`b", false},
      {"https://example.com/p#<>", false},
      {"https://example.com/p\t/q", false},
      {"https://example.com/p\n", false},
      {"https://example.com/p\x01", false},
      {"file:///etc/hosts", false},
      {"FILE://host/share", false},
      {"httpx://example.com/", false},
      {"htt://example.com/", false},
      {"tavelmir://auth/google", false},
      {"mailto:someone@example.com", false},
      {"//example.com/", false},
      {"/path", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(single_pass_agrees(c.input), c.single_pass) << c.input;
  }
}

TEST(PlainWebUrl, ParseGivesTheStateMachinesAnswerWithAndWithoutBase) {
  const ParseResult base = parse("https://user:pw@base.example:8443/dir/file?q#f");
  ASSERT_TRUE(base);
  const std::string_view inputs[] = {"https://example.com/a?b#c",
                                     "HTTP://EXAMPLE.COM:80",
                                     "  https://example.com/ \x01",
                                     "\x1F https://example.com:443 ",
                                     "https://1.2.3.4/",
                                     "https://example.com/a/../b",
                                     "wss://h/#",
                                     "https://example.com/p?it's",
                                     "/relative/path",
                                     "?query-only"};
  for (const std::string_view input : inputs) {
    for (const Url* b : {static_cast<const Url*>(nullptr), &*base}) {
      const ParseResult expected = detail::parse_with_state_machine(input, b);
      const ParseResult actual = parse(input, b);
      ASSERT_EQ(actual.has_value(), expected.has_value()) << input;
      if (expected) {
        expect_same_url(*actual, *expected, input);
      } else {
        EXPECT_EQ(actual.error(), expected.error()) << input;
      }
    }
  }
}

// Inputs built from pieces near the edges of what the single pass takes.
TEST(PlainWebUrl, GeneratedInputsAgreeWithTheStateMachine) {
  constexpr std::array<std::string_view, 12> kSchemes = {
      "http", "https", "HTTPS", "Ws", "wss", "ftp", "file", "foo", "htt", "httpss", "h+t", "ws"};
  constexpr std::array<std::string_view, 7> kSeparators = {"://",  "://",   "://", ":/",
                                                           ":///", ":\\\\", "://"};
  constexpr std::array<std::string_view, 24> kLabels = {
      "example", "EXAMPLE", "a",    "b-c", "_x", "0x1", "1",   "09",
      "0",       "xn--a",   "XN--", "ab",  "",   "a%2", "é",   "a\xC3\xA9",
      "xnx",     "x",       "com",  "1a",  "a1", "c0m", "a b", "a@b"};
  constexpr std::array<std::string_view, 12> kPorts = {
      "", "", "", ":", ":80", ":443", ":0", ":00021", ":65535", ":65536", ":8a", ":8080"};
  constexpr std::array<std::string_view, 20> kSegments = {
      "a",   "index.html", "",    ".",  "..",  "%2e", "%2E%2e", ".%2e", "...", "%2",
      "a b", "a\\b",       "a`b", "a{", "~u_", "a;b", "@:",     "%20",  "x'y", "..a"};
  constexpr std::array<std::string_view, 10> kQueries = {
      "", "", "?", "?q=1&r=2", "?a'b", "?a b", "?a/../b", "?\"", "?%zz", "?{}`|^"};
  constexpr std::array<std::string_view, 9> kFragments = {"",     "",    "#",    "#top", "#a b",
                                                          "#a`b", "#a'", "#x#y", "#<"};
  std::mt19937 rng(20260516);
  const auto pick = [&rng](const auto& list) {
    return list[std::uniform_int_distribution<std::size_t>(0, list.size() - 1)(rng)];
  };
  const auto count = [&rng](unsigned most) {
    return std::uniform_int_distribution<unsigned>(0, most)(rng);
  };
  int answered = 0;
  int declined = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string input(pick(kSchemes));
    input += pick(kSeparators);
    for (unsigned labels = 1 + count(3); labels > 0; --labels) {
      input += pick(kLabels);
      if (labels > 1 || count(5) == 0) input += '.';
    }
    input += pick(kPorts);
    for (unsigned segments = count(4); segments > 0; --segments) {
      input += '/';
      input += pick(kSegments);
    }
    input += pick(kQueries);
    input += pick(kFragments);
    (single_pass_agrees(input) ? answered : declined) += 1;
    if (testing::Test::HasFailure()) break;  // the first disagreement says enough
  }
  // Both routes were taken, or the comparison above proved nothing.
  EXPECT_GT(answered, 0);
  EXPECT_GT(declined, 0);
}

}  // namespace
}  // namespace tavelmir::url
