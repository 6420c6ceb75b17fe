// WHATWG URL Standard: parsing against an optional base, the URL record's components,
// the href serialiser and the URL API getters.
//
// A Url keeps its serialisation (href) in one string with the offsets of each component,
// so every component getter is a view into it and allocates nothing.
// This header stays free of <expected> so that the fuzz build (clang 14) can use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace tavelmir::url {

// Why an input is not a URL (the URL Standard's failure cases, coarsely).
enum class ParseError : std::uint8_t {
  MissingSchemeNonRelativeUrl,  // relative input without a usable base
  InvalidHost,
  InvalidPort,
  InvalidCredentials,
  HostMissing,
  InputTooLong,
  Other,
};
std::string_view to_string(ParseError error) noexcept;

class Url {
 public:
  // The full serialisation.
  std::string_view href() const noexcept;
  // Scheme without ":", always lower case ("https", "tavelmir").
  std::string_view scheme() const noexcept;
  std::string_view username() const noexcept;  // percent-encoded, may be empty
  std::string_view password() const noexcept;  // percent-encoded, may be empty
  bool has_host() const noexcept;              // host is not null (it may be the empty host)
  std::string_view hostname() const noexcept;  // serialised host ("" when null); IPv6 in brackets
  std::optional<std::uint16_t> port() const noexcept;  // null for none or the default port
  std::string_view pathname() const noexcept;          // serialised path
  bool has_opaque_path() const noexcept;
  std::optional<std::string_view> query() const noexcept;     // without "?"; nullopt when null
  std::optional<std::string_view> fragment() const noexcept;  // without "#"; nullopt when null

  // URL API getters.
  std::string origin() const;                  // "null" for opaque origins
  std::string_view protocol() const noexcept;  // scheme + ":"
  std::string_view host() const noexcept;      // hostname [":" port]
  std::string_view search() const noexcept;    // "" or "?" + query (empty query gives "")
  std::string_view hash() const noexcept;      // "" or "#" + fragment (empty fragment gives "")

  // URLSearchParams.append(name, value) followed by the query update: the query is
  // re-serialised as application/x-www-form-urlencoded with the new pair at the end.
  void append_query_pair(std::string_view name, std::string_view value);

  friend bool operator==(const Url& a, const Url& b) noexcept { return a.href() == b.href(); }

  // Implementation detail, filled by the parser.
  struct Offsets {
    std::uint32_t scheme_end = 0;  // index of ':'
    std::uint32_t username_start = 0;
    std::uint32_t username_end = 0;
    std::uint32_t password_end = 0;  // == username_end when no password
    std::uint32_t host_start = 0;
    std::uint32_t host_end = 0;
    std::uint32_t port_end = 0;  // == host_end when no port
    std::uint32_t pathname_start = 0;
    std::uint32_t search_start = 0;  // index of '?'; the end of the path when no query
    std::uint32_t hash_start = 0;    // index of '#'; the end of the href when no fragment
    std::optional<std::uint16_t> port;
    bool has_host = false;
    bool has_query = false;
    bool has_fragment = false;
    bool opaque_path = false;
  };
  Url() = default;
  Url(std::string href, Offsets offsets) : href_(std::move(href)), offsets_(offsets) {}
  const Offsets& offsets() const noexcept { return offsets_; }

 private:
  std::string href_;
  Offsets offsets_;
};

// Result of parse(): a Url or the reason of the failure.
class ParseResult {
 public:
  ParseResult(Url&& url) : value_(std::in_place_index<0>, std::move(url)) {}  // NOLINT: implicit
  ParseResult(const Url& url) : value_(std::in_place_index<0>, url) {}        // NOLINT
  ParseResult(ParseError error) : value_(error) {}                            // NOLINT
  bool has_value() const noexcept { return value_.index() == 0; }
  explicit operator bool() const noexcept { return has_value(); }
  Url& value() & { return std::get<0>(value_); }
  const Url& value() const& { return std::get<0>(value_); }
  Url&& value() && { return std::get<0>(std::move(value_)); }
  Url& operator*() & { return value(); }
  const Url& operator*() const& { return value(); }
  Url* operator->() { return &value(); }
  const Url* operator->() const { return &value(); }
  ParseError error() const noexcept { return std::get<1>(value_); }

 private:
  std::variant<Url, ParseError> value_;
};

// Longer inputs are refused with ParseError::InputTooLong before any work.
inline constexpr std::size_t MAX_INPUT_LENGTH = std::size_t{1} << 28;

// The basic URL parser with no state override. Never throws for any input bytes
// (invalid UTF-8 is replaced by U+FFFD as the Standard's UTF-8 decoding does).
ParseResult parse(std::string_view input, const Url* base = nullptr);

// The scheme that parse() gives an input beginning with one, read without parsing the
// rest: leading C0 controls and spaces skipped, tabs and newlines left out, lower case
// ("\tTAVEL\nmir://x" gives "tavelmir"). Nothing when the input begins with no scheme.
// Whether the rest parses is not looked at.
std::optional<std::string> scheme_of(std::string_view input);

}  // namespace tavelmir::url
