// Every case of the Web Platform Tests URL data: urltestdata.json (parsing against a base,
// every component), toascii.json and IdnaTestV2.json (hosts through "https://" + input +
// "/x"). Each file's figures are printed; the cases this edition must pass are asserted.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "idna_facility.h"
#include "url/form_urlencoded.h"
#include "url/url.h"
#include "wpt_data.h"

namespace tavelmir::url {
namespace {

using nlohmann::json;
using test::idna_facility;
using test::load_wpt_file;

// Control characters and non-ASCII bytes as \xNN, so failure reports stay readable.
std::string printable(std::string_view text) {
  std::string out;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F) {
      constexpr char HEX[] = "0123456789ABCDEF";
      out += "\\x";
      out += HEX[byte >> 4];
      out += HEX[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

// `text` printable between angle brackets, built by appends: g++ 12 at -O3 mistakes
// "<" + std::string for an overlapping copy (-Wrestrict).
std::string bracketed(std::string_view text) {
  std::string out = "<";
  out += printable(text);
  out += '>';
  return out;
}

bool is_special_scheme(std::string_view s) {
  return s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp" || s == "file";
}

bool text_needs_idna(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80) return true;
    if (byte == '%' && i + 1 < text.size() &&
        std::string_view("89abcdefABCDEF").find(text[i + 1]) != std::string_view::npos) {
      return true;
    }
    if (i + 4 <= text.size() && (text[i] | 0x20) == 'x' && (text[i + 1] | 0x20) == 'n' &&
        text[i + 2] == '-' && text[i + 3] == '-') {
      return true;
    }
  }
  return false;
}

// Whether parsing `text` (against a base of scheme `base_scheme`, "" for none) hands a
// host to the IDNA facility: a special URL's host with non-ASCII text, a percent-escape
// of a non-ASCII byte or an "xn--" label. It finds the authority the way the parser
// does, erring towards yes.
bool authority_needs_idna(std::string_view text, std::string_view base_scheme) {
  std::string cleaned;
  for (char c : text) {
    if (c != '\t' && c != '\n' && c != '\r') cleaned += c;
  }
  std::string_view rest = cleaned;
  while (!rest.empty() && static_cast<unsigned char>(rest.front()) <= 0x20) rest.remove_prefix(1);
  std::string scheme;
  std::size_t i = 0;
  while (i < rest.size() && (std::isalnum(static_cast<unsigned char>(rest[i])) != 0 ||
                             rest[i] == '+' || rest[i] == '-' || rest[i] == '.')) {
    ++i;
  }
  if (i > 0 && i < rest.size() && rest[i] == ':' &&
      std::isalpha(static_cast<unsigned char>(rest[0]))) {
    for (std::size_t k = 0; k < i; ++k) {
      scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(rest[k])));
    }
    rest.remove_prefix(i + 1);
  }
  const std::string effective = scheme.empty() ? std::string(base_scheme) : scheme;
  if (!is_special_scheme(effective)) return false;
  const auto is_slash = [](char c) { return c == '/' || c == '\\'; };
  const bool always_authority = !scheme.empty() && scheme != base_scheme && scheme != "file";
  if (!always_authority && !(rest.size() >= 2 && is_slash(rest[0]) && is_slash(rest[1]))) {
    return false;
  }
  while (!rest.empty() && is_slash(rest.front())) rest.remove_prefix(1);
  const std::size_t end = rest.find_first_of("/\\?#");
  std::string_view authority = rest.substr(0, end);
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  return text_needs_idna(authority);
}

// Figures of one data file.
struct Tally {
  explicit Tally(std::string name) : file(std::move(name)) {}

  std::string file;
  int cases = 0;
  int required = 0;
  int required_passed = 0;
  int optional = 0;  // cases this edition does not assert
  int optional_passed = 0;
  int beyond_unicode = 0;  // inputs with code points the facility's Unicode lacks
  int beyond_unicode_passed = 0;
  std::vector<std::string> shown_failures;  // differences that are not test failures

  void print() const {
    std::cout << "[wpt] " << file << " (" << idna_facility().description << "): " << cases
              << " cases; required " << required_passed << "/" << required << " passed";
    if (optional > 0) {
      std::cout << "; needing non-ASCII IDNA (not asserted here) " << optional_passed << "/"
                << optional << " passed";
    }
    if (beyond_unicode > 0) {
      std::cout << "; beyond the facility's Unicode version " << beyond_unicode << " (of them "
                << beyond_unicode_passed << " pass anyway)";
    }
    std::cout << "\n";
    constexpr std::size_t kShown = 12;
    for (std::size_t i = 0; i < shown_failures.size() && i < kShown; ++i) {
      std::cout << "[wpt]   differs: " << shown_failures[i] << "\n";
    }
    if (shown_failures.size() > kShown) {
      std::cout << "[wpt]   ... and " << shown_failures.size() - kShown << " more\n";
    }
  }
};

enum class Kind { Required, Optional, BeyondUnicode };

void record(Tally& tally, Kind kind, const std::string& name,
            const std::optional<std::string>& mismatch) {
  ++tally.cases;
  const bool pass = !mismatch.has_value();
  switch (kind) {
    case Kind::Required:
      ++tally.required;
      tally.required_passed += pass;
      if (!pass) ADD_FAILURE() << tally.file << ": " << name << ": " << *mismatch;
      break;
    case Kind::Optional:
      ++tally.optional;
      tally.optional_passed += pass;
      if (!pass) tally.shown_failures.push_back(name + ": " + *mismatch);
      break;
    case Kind::BeyondUnicode:
      ++tally.beyond_unicode;
      tally.beyond_unicode_passed += pass;
      if (!pass) tally.shown_failures.push_back("beyond the facility's Unicode: " + name);
      break;
  }
}

std::string port_text(const Url& url) {
  return url.port() ? std::to_string(*url.port()) : std::string();
}

void compare(std::string& mismatch, const char* component, std::string_view actual,
             const json& expected) {
  if (!expected.is_string()) return;
  const std::string wanted = expected.get<std::string>();
  if (actual == wanted) return;
  mismatch += std::string(" ") + component + " \"" + printable(actual) + "\" != expected \"" +
              printable(wanted) + "\";";
}

// Parses one urltestdata.json case; nullopt when everything matches.
std::optional<std::string> check_url_case(const json& c) {
  const std::string input = c.value("input", "");
  const bool expect_failure = c.value("failure", false);
  std::optional<ParseResult> base;
  if (c.contains("base") && c["base"].is_string()) {
    base.emplace(parse(c["base"].get<std::string>()));
    if (!*base) {
      if (expect_failure) return std::nullopt;
      return std::string("the base does not parse");
    }
  }
  const ParseResult result = parse(input, base ? &base->value() : nullptr);
  if (expect_failure) {
    if (!result) return std::nullopt;
    return "expected failure, got \"" + printable(result->href()) + "\"";
  }
  if (!result) return "failure (" + std::string(to_string(result.error())) + ")";
  const Url& url = *result;
  std::string mismatch;
  compare(mismatch, "href", url.href(), c["href"]);
  compare(mismatch, "protocol", url.protocol(), c["protocol"]);
  compare(mismatch, "username", url.username(), c["username"]);
  compare(mismatch, "password", url.password(), c["password"]);
  compare(mismatch, "host", url.host(), c["host"]);
  compare(mismatch, "hostname", url.hostname(), c["hostname"]);
  compare(mismatch, "port", port_text(url), c["port"]);
  compare(mismatch, "pathname", url.pathname(), c["pathname"]);
  compare(mismatch, "search", url.search(), c["search"]);
  compare(mismatch, "hash", url.hash(), c["hash"]);
  if (c.contains("origin")) compare(mismatch, "origin", url.origin(), c["origin"]);
  if (c.contains("searchParams")) {
    const std::string params =
        serialize_form_urlencoded(parse_form_urlencoded(url.query().value_or("")));
    compare(mismatch, "searchParams", params, c["searchParams"]);
  }
  if (mismatch.empty()) return std::nullopt;
  return mismatch;
}

// A host case: "https://" + input + "/x" parses to that host, or fails for a null output.
std::optional<std::string> check_host_case(const std::string& input, const json& output) {
  const ParseResult result = parse("https://" + input + "/x");
  if (output.is_null()) {
    if (!result) return std::nullopt;
    return "expected failure, got \"" + printable(result->href()) + "\"";
  }
  if (!result) return "failure (" + std::string(to_string(result.error())) + ")";
  const std::string wanted = output.get<std::string>();
  std::string mismatch;
  compare(mismatch, "host", result->host(), wanted);
  compare(mismatch, "hostname", result->hostname(), wanted);
  compare(mismatch, "pathname", result->pathname(), "/x");
  compare(mismatch, "href", result->href(), "https://" + wanted + "/x");
  if (mismatch.empty()) return std::nullopt;
  return mismatch;
}

std::string case_name(const std::string& input, const json& base) {
  std::string name = bracketed(input);
  if (base.is_string()) {
    name += " against ";
    name += bracketed(base.get<std::string>());
  }
  return name;
}

// Decodes valid UTF-8 (the data files' strings are) into code points.
std::vector<char32_t> code_points(std::string_view text) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t cp = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    out.push_back(cp);
    i += length;
  }
  return out;
}

bool beyond_facility_unicode(std::string_view text) {
  for (char32_t cp : code_points(text)) {
    if (test::unassigned_in_facility(cp)) return true;
  }
  return false;
}

// Host-ending code points are percent-encoded so that the host parser sees them.
std::string encode_host_ending_code_points(std::string_view input) {
  std::string out;
  for (char c : input) {
    switch (c) {
      case ':':
        out += "%3A";
        break;
      case '/':
        out += "%2F";
        break;
      case '?':
        out += "%3F";
        break;
      case '#':
        out += "%23";
        break;
      case '\\':
        out += "%5C";
        break;
      default:
        out += c;
    }
  }
  return out;
}

json load_or_fail(const std::string& name) {
  std::string error;
  auto data = load_wpt_file(name, &error);
  if (!data) {
    ADD_FAILURE() << error;
    return json::array();
  }
  return *data;
}

TEST(WptUrlTestData, EveryCaseParsesAsExpected) {
  const json data = load_or_fail("urltestdata.json");
  Tally tally("urltestdata.json");
  for (const json& c : data) {
    if (!c.is_object()) continue;  // comments
    const std::string input = c.value("input", "");
    const json base = c.contains("base") ? c["base"] : json();
    std::string base_scheme;
    bool needs_idna = false;
    if (base.is_string()) {
      const ParseResult parsed_base = parse(base.get<std::string>());
      if (parsed_base) base_scheme = parsed_base->scheme();
      needs_idna = authority_needs_idna(base.get<std::string>(), "");
    }
    needs_idna = needs_idna || authority_needs_idna(input, base_scheme);
    const Kind kind =
        needs_idna && !idna_facility().conforms_to_uts46 ? Kind::Optional : Kind::Required;
    record(tally, kind, case_name(input, base), check_url_case(c));
  }
  tally.print();
  EXPECT_GT(tally.cases, 0);
}

TEST(WptToAscii, EveryHostConvertsAsExpected) {
  const json data = load_or_fail("toascii.json");
  Tally tally("toascii.json");
  for (const json& c : data) {
    if (!c.is_object()) continue;
    const std::string input = c.value("input", "");
    const Kind kind = text_needs_idna(input) && !idna_facility().conforms_to_uts46 ? Kind::Optional
                                                                                   : Kind::Required;
    record(tally, kind, bracketed(input), check_host_case(input, c["output"]));
  }
  tally.print();
  EXPECT_GT(tally.cases, 0);
}

TEST(WptIdnaTestV2, EveryHostConvertsAsExpected) {
  const json data = load_or_fail("IdnaTestV2.json");
  Tally tally("IdnaTestV2.json");
  for (const json& c : data) {
    if (!c.is_object()) continue;
    const std::string input = c.value("input", "");
    if (input.empty()) continue;  // "https:///x" tests the parser, not the host
    Kind kind = Kind::Required;
    if (text_needs_idna(input) && !idna_facility().conforms_to_uts46) {
      kind = Kind::Optional;
    } else if (beyond_facility_unicode(input)) {
      kind = Kind::BeyondUnicode;
    }
    std::string name = bracketed(input);
    if (c.contains("comment") && c["comment"].is_string()) {
      name += " (" + c["comment"].get<std::string>() + ")";
    }
    record(tally, kind, name, check_host_case(encode_host_ending_code_points(input), c["output"]));
  }
  tally.print();
  EXPECT_GT(tally.cases, 0);
}

}  // namespace
}  // namespace tavelmir::url
