// A single pass for the URLs a browser meets most: an absolute http(s) URL whose host is
// a plain ASCII domain and whose path, query and fragment need no percent-encoding and no
// dot-segment removal. For those the href is the input with a few bytes changed, so it is
// written with one exactly sized allocation and no per-byte appends.
#include "url/plain_web_url.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <version>

#include "url/percent_encode.h"
#include "url/scheme.h"
#include "url/url.h"

namespace tavelmir::url::detail {
namespace {

// Byte classes, one bit each.
enum : std::uint8_t {
  LABEL_STOP = 1 << 0,     // ends a label of a plain domain (letters, digits, "-", "_")
  PATH_STOP = 1 << 1,      // ends a run of the path: "/", "?", "#", "\" or a byte to encode
  QUERY_STOP = 1 << 2,     // ends a run of a special URL's query: "#" or a byte to encode
  FRAGMENT_STOP = 1 << 3,  // a byte the fragment encodes
};

constexpr std::array<std::uint8_t, 256> CLASSES = [] {
  std::array<std::uint8_t, 256> table{};
  for (unsigned c = 0; c < 256; ++c) {
    const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    std::uint8_t bits = 0;
    if (!(alpha || digit || c == '-' || c == '_')) bits |= LABEL_STOP;
    const auto byte = static_cast<unsigned char>(c);
    if (in_encode_set(byte, PATH_SET) || c == '/' || c == '\\' || c == '?' || c == '#') {
      bits |= PATH_STOP;
    }
    if (in_encode_set(byte, SPECIAL_QUERY_SET) || c == '#') bits |= QUERY_STOP;
    if (in_encode_set(byte, FRAGMENT_SET)) bits |= FRAGMENT_STOP;
    table[c] = bits;
  }
  return table;
}();

constexpr bool has(char c, std::uint8_t bits) noexcept {
  return (CLASSES[static_cast<unsigned char>(c)] & bits) != 0;
}

constexpr char to_lower(char c) noexcept {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Whether `in[at]` is the ASCII letter `lower` in either case (`lower` is lower case).
constexpr bool is_letter(const char* in, std::size_t at, char lower) noexcept {
  return (in[at] | 0x20) == lower;
}

struct WebScheme {
  SchemeKind kind = SchemeKind::NotSpecial;
  std::size_t length = 0;
  // The lower-case name in five bytes, padded with the start of "://" (the href begins
  // with all five bytes, and "://" is written over the padding).
  const char* text = nullptr;
};

// The special scheme other than "file" that `in` begins with, followed by ":" ("HTTPS:"
// too); `in` holds at least six bytes.
constexpr WebScheme web_scheme(const char* in) noexcept {
  if (is_letter(in, 0, 'h') && is_letter(in, 1, 't') && is_letter(in, 2, 't') &&
      is_letter(in, 3, 'p')) {
    if (in[4] == ':') return {SchemeKind::Http, 4, "http:"};
    if (is_letter(in, 4, 's') && in[5] == ':') return {SchemeKind::Https, 5, "https"};
  } else if (is_letter(in, 0, 'w') && is_letter(in, 1, 's')) {
    if (in[2] == ':') return {SchemeKind::Ws, 2, "ws://"};
    if (is_letter(in, 2, 's') && in[3] == ':') return {SchemeKind::Wss, 3, "wss:/"};
  } else if (is_letter(in, 0, 'f') && is_letter(in, 1, 't') && is_letter(in, 2, 'p') &&
             in[3] == ':') {
    return {SchemeKind::Ftp, 3, "ftp:/"};
  }
  return {};
}

// The first index from `i` on whose byte is of class `bits` (`n` when none), four bytes a
// step while four remain.
inline std::size_t find_class(const char* in, std::size_t i, std::size_t n,
                              std::uint8_t bits) noexcept {
  for (; i + 4 <= n; i += 4) {
    if (has(in[i], bits)) return i;
    if (has(in[i + 1], bits)) return i + 1;
    if (has(in[i + 2], bits)) return i + 2;
    if (has(in[i + 3], bits)) return i + 3;
  }
  while (i < n && !has(in[i], bits)) ++i;
  return i;
}

// "." or ".." as the path state recognises them, "%2e" standing for a dot.
bool is_dot_segment(std::string_view segment) noexcept {
  if (segment.empty() || segment.size() > 6 || (segment[0] != '.' && segment[0] != '%')) {
    return false;
  }
  const auto dot = [](std::string_view s) {
    return s == "." || (s.size() == 3 && s[0] == '%' && s[1] == '2' && (s[2] | 0x20) == 'e');
  };
  if (dot(segment)) return true;
  for (std::size_t first = 1; first <= 3 && first < segment.size(); first += 2) {
    if (dot(segment.substr(0, first)) && dot(segment.substr(first))) return true;
  }
  return false;
}

// A label starting "xn--" in any case: such a domain goes to the full host parser.
bool starts_xn_label(std::string_view label) noexcept {
  return label.size() >= 4 && (label[0] | 0x20) == 'x' && (label[1] | 0x20) == 'n' &&
         label[2] == '-' && label[3] == '-';
}

}  // namespace

bool parse_plain_web_url(std::string_view input, std::string& href, Url::Offsets& o) {
  const std::size_t n = input.size();
  const char* in = input.data();

  // Scheme and "//". The shortest such URL, "ws://a", has six bytes.
  if (n < 6) return false;
  const WebScheme scheme = web_scheme(in);
  const SchemeKind kind = scheme.kind;
  const std::size_t scheme_end = scheme.length;
  if (kind == SchemeKind::NotSpecial || scheme_end + 3 > n || in[scheme_end + 1] != '/' ||
      in[scheme_end + 2] != '/') {
    return false;
  }
  std::size_t i = scheme_end + 3;

  // Host, noting where its last two labels begin.
  const std::size_t host_begin = scheme_end + 3;
  std::size_t label_begin = host_begin;
  std::size_t previous_label_begin = host_begin;
  while (true) {
    if (starts_xn_label(input.substr(i))) return false;
    i = find_class(in, i, n, LABEL_STOP);
    if (i == n || in[i] != '.') break;
    previous_label_begin = label_begin;
    label_begin = ++i;
  }
  const std::size_t host_end = i;
  if (host_end == host_begin) return false;  // no host, or more slashes
  // A last label (a trailing dot aside) that begins with a digit may make an IPv4 address
  // or a failure: the host parser decides.
  std::size_t last_label = label_begin;
  std::size_t last_label_end = host_end;
  if (host_end - host_begin > 1 && in[host_end - 1] == '.') {
    last_label = previous_label_begin;
    last_label_end = host_end - 1;
  }
  if (last_label < last_label_end && in[last_label] >= '0' && in[last_label] <= '9') {
    return false;
  }

  // Port: only digits, then the end of the authority.
  char port_text[6];
  std::size_t port_length = 0;
  std::optional<std::uint16_t> port;
  if (i < n && in[i] == ':') {
    ++i;
    const std::size_t digits_begin = i;
    std::uint32_t value = 0;
    while (i < n && in[i] >= '0' && in[i] <= '9') {
      value = value * 10 + static_cast<std::uint32_t>(in[i] - '0');
      if (value > 65535) return false;
      ++i;
    }
    if (i > digits_begin && value != default_port(kind)) {
      port = static_cast<std::uint16_t>(value);
      char digits[5];
      std::size_t count = 0;
      do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
      } while (value != 0);
      port_text[port_length++] = ':';
      while (count > 0) port_text[port_length++] = digits[--count];
    }
  }
  if (i < n && in[i] != '/' && in[i] != '?' && in[i] != '#') return false;

  // Path: runs of plain bytes between slashes, no dot segment.
  const std::size_t path_begin = i;
  if (i < n && in[i] == '/') {
    std::size_t segment_begin = ++i;
    while (true) {
      i = find_class(in, i, n, PATH_STOP);
      if (is_dot_segment(input.substr(segment_begin, i - segment_begin))) return false;
      if (i == n || in[i] == '?' || in[i] == '#') break;
      if (in[i] != '/') return false;  // "\" or a byte to percent-encode
      segment_begin = ++i;
    }
  }
  const std::size_t path_end = i;

  // Query and fragment, copied as they are.
  std::size_t query_begin = n;
  if (i < n && in[i] == '?') {
    query_begin = i++;
    i = find_class(in, i, n, QUERY_STOP);
    if (i < n && in[i] != '#') return false;
  }
  const std::size_t fragment_begin = i;
  if (i < n && find_class(in, i + 1, n, FRAGMENT_STOP) != n) return false;

  // The href: scheme and host lower-cased, the port normalised, "/" for an empty path.
  const bool empty_path = path_end == path_begin;
  const std::size_t rest_length = n - path_begin;
  const std::size_t out_pathname = host_end + port_length;
  const std::size_t size = out_pathname + (empty_path ? 1 : 0) + rest_length;
  const auto write = [&](char* out) {
    std::memcpy(out, scheme.text, 5);  // the href is never shorter than "ws://a/"
    std::memcpy(out + scheme_end, "://", 3);
    for (std::size_t k = host_begin; k < host_end; ++k) out[k] = to_lower(in[k]);
    std::memcpy(out + host_end, port_text, port_length);
    char* rest = out + out_pathname;
    if (empty_path) *rest++ = '/';
    std::memcpy(rest, in + path_begin, rest_length);
  };
#if defined(__cpp_lib_string_resize_and_overwrite)
  // The operation returns `size` itself: libstdc++ 12 hands it the grown capacity.
  href.resize_and_overwrite(size, [&write, size](char* out, std::size_t) {
    write(out);
    return size;
  });
#else
  href.resize(size);
  write(href.data());
#endif

  // Offsets in the href: everything from the path on moved by `shift`.
  const std::size_t shift = out_pathname + (empty_path ? 1 : 0) - path_begin;
  const auto at = [](std::size_t offset) { return static_cast<std::uint32_t>(offset); };
  o.scheme_end = at(scheme_end);
  o.username_start = o.username_end = o.password_end = o.host_start = at(host_begin);
  o.host_end = at(host_end);
  o.port_end = at(out_pathname);
  o.pathname_start = at(out_pathname);
  o.hash_start = at(fragment_begin + shift);
  o.search_start = query_begin < n ? at(query_begin + shift) : o.hash_start;
  o.port = port;
  o.has_host = true;
  o.has_query = query_begin < n;
  o.has_fragment = fragment_begin < n;
  o.opaque_path = false;
  return true;
}

}  // namespace tavelmir::url::detail
