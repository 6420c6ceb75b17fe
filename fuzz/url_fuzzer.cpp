// libFuzzer target for the URL library: the parser without a base, against fixed bases
// of every kind and against a base taken from the input itself, and the
// application/x-www-form-urlencoded parser and serialiser. Beyond the sanitizers it
// checks that every href parses back to itself, that the getters slice it, and that the
// single pass over plain web URLs, wherever it answers, agrees with the state machine.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "url/form_urlencoded.h"
#include "url/plain_web_url.h"
#include "url/url.h"

namespace {

using tavelmir::url::ParseResult;
using tavelmir::url::Url;

void require(bool condition) {
  if (!condition) __builtin_trap();
}

bool within(std::string_view part, std::string_view whole) {
  return part.empty() ||
         (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

void check(const ParseResult& result) {
  if (!result) return;
  const Url& url = *result;
  const std::string_view href = url.href();
  for (std::string_view part :
       {url.scheme(), url.username(), url.password(), url.hostname(), url.host(), url.pathname(),
        url.search(), url.hash(), url.protocol()}) {
    require(within(part, href));
  }
  require(url.protocol().size() == url.scheme().size() + 1);
  const ParseResult again = tavelmir::url::parse(href);
  require(static_cast<bool>(again));
  require(again->href() == href);
  require(again->pathname() == url.pathname());
  require(again->query() == url.query());
  require(again->fragment() == url.fragment());
  (void)url.origin();
}

// The single pass answers only for input parse() has already trimmed of C0 controls and
// spaces; such input, when it answers, must give the state machine's URL exactly.
void check_routes_agree(std::string_view input) {
  if (input.empty() || static_cast<unsigned char>(input.front()) <= 0x20 ||
      static_cast<unsigned char>(input.back()) <= 0x20) {
    return;
  }
  std::string href;
  Url::Offsets offsets{};
  if (!tavelmir::url::detail::parse_plain_web_url(input, href, offsets)) return;
  const ParseResult full = tavelmir::url::detail::parse_with_state_machine(input, nullptr);
  require(static_cast<bool>(full));
  require(full->href() == href);
  const ParseResult fast = tavelmir::url::parse(input);
  require(static_cast<bool>(fast));
  require(fast->href() == full->href());
  require(fast->scheme() == full->scheme());
  require(fast->host() == full->host());
  require(fast->port() == full->port());
  require(fast->pathname() == full->pathname());
  require(fast->query() == full->query());
  require(fast->fragment() == full->fragment());
}

const Url& fixed_base(int which) {
  static const Url bases[] = {
      *tavelmir::url::parse("https://user:pass@example.org:8080/dir/file?query#fragment"),
      *tavelmir::url::parse("file:///C:/dir/file"),
      *tavelmir::url::parse("tavelmir://open/story?id=1"),
      *tavelmir::url::parse("about:blank"),
  };
  return bases[which];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  check(tavelmir::url::parse(input));
  check_routes_agree(input);
  for (int i = 0; i < 4; ++i) check(tavelmir::url::parse(input, &fixed_base(i)));

  // "base\ninput": the first line as a base for the rest.
  if (const std::size_t newline = input.find('\n'); newline != std::string_view::npos) {
    const ParseResult base = tavelmir::url::parse(input.substr(0, newline));
    if (base) check(tavelmir::url::parse(input.substr(newline + 1), &base.value()));
  }

  const auto pairs = tavelmir::url::parse_form_urlencoded(input);
  const std::string serialized = tavelmir::url::serialize_form_urlencoded(pairs);
  require(tavelmir::url::parse_form_urlencoded(serialized) == pairs);

  ParseResult url = tavelmir::url::parse("https://example.org/p?a=b#f");
  url->append_query_pair(input, input);
  check(url);
  return 0;
}
