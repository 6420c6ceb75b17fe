// The basic URL parser (no encoding override, no state override).
//
// The parser runs the URL Standard's state machine, but writes the serialisation
// straight into one string as it goes: components arrive in href order, and the only
// edits behind the write position are truncations (dropping a base's query, shortening
// the path), so no URL record with separate strings is ever built.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "url/host.h"
#include "url/percent_encode.h"
#include "url/plain_web_url.h"
#include "url/scheme.h"
#include "url/url.h"
#include "util/utf8.h"

namespace tavelmir::url {
namespace {

using detail::EncodeSet;
using detail::SchemeKind;

// Offsets are 32-bit; MAX_INPUT_LENGTH bounds the memory one parse may take.
constexpr std::size_t MAX_HREF_LENGTH = std::numeric_limits<std::uint32_t>::max() - 1;
constexpr int END_OF_INPUT = -1;

enum class State : std::uint8_t {
  SchemeStart,
  NoScheme,
  SpecialRelativeOrAuthority,
  PathOrAuthority,
  Relative,
  RelativeSlash,
  SpecialAuthoritySlashes,
  SpecialAuthorityIgnoreSlashes,
  Authority,
  Host,
  Port,
  File,
  FileSlash,
  FileHost,
  PathStart,
  Path,
  OpaquePath,
  Query,
  Fragment,
  Done,
};

constexpr bool is_ascii_alpha(int c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool is_ascii_digit(int c) noexcept { return c >= '0' && c <= '9'; }
constexpr bool is_scheme_byte(char c) noexcept {
  return is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.';
}
void append_decimal(std::string& out, std::uint32_t value) {
  char digits[10];
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) out.push_back(digits[--n]);
}

constexpr char to_lower(char c) noexcept {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

constexpr bool is_windows_drive_letter(std::string_view s) noexcept {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}
constexpr bool is_normalized_windows_drive_letter(std::string_view s) noexcept {
  return s.size() == 2 && is_ascii_alpha(s[0]) && s[1] == ':';
}
constexpr bool starts_with_windows_drive_letter(std::string_view s) noexcept {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  return s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#';
}

constexpr bool is_dot(std::string_view s) noexcept {
  if (s.size() == 1) return s[0] == '.';
  return s.size() == 3 && s[0] == '%' && s[1] == '2' && (s[2] | 0x20) == 'e';
}
constexpr bool is_double_dot(std::string_view s) noexcept {
  for (std::size_t first = 1; first <= 3 && first < s.size(); first += 2) {
    if (is_dot(s.substr(0, first)) && is_dot(s.substr(first))) return true;
  }
  return false;
}

// Bytes the path state must look at one by one: terminators, "\" and bytes to encode.
constexpr std::array<bool, 256> PATH_ATTENTION = [] {
  std::array<bool, 256> table{};
  for (unsigned c = 0; c < 256; ++c) {
    table[c] = detail::in_encode_set(static_cast<unsigned char>(c), detail::PATH_SET) || c == '/' ||
               c == '\\' || c == '?' || c == '#';
  }
  return table;
}();

class Parser {
 public:
  Parser(std::string_view input, const Url* base) : in_(input), base_(base) {}

  ParseResult run();

 private:
  // One step of the state machine at `p_`; returns false on failure.
  bool step();

  bool scheme_start();
  bool no_scheme(int c);
  void relative(int c);
  void relative_slash(int c);
  bool authority();
  bool host();
  bool port();
  void file(int c);
  void file_slash(int c);
  bool file_host();
  void path_start(int c);
  void path();
  void opaque_path();
  void query();
  void fragment();

  bool special() const noexcept { return detail::is_special(kind_); }
  int at(std::size_t i) const noexcept {
    return i < in_.size() ? static_cast<unsigned char>(in_[i]) : END_OF_INPUT;
  }
  bool ends_authority(char c) const noexcept {
    return c == '/' || c == '?' || c == '#' || (c == '\\' && special());
  }

  const Url::Offsets& base_offsets() const noexcept { return base_->offsets(); }
  std::string_view base_href() const noexcept { return base_->href(); }
  SchemeKind base_kind() const noexcept { return detail::scheme_kind(base_->scheme()); }

  void copy_base_scheme();
  void copy_base_authority();
  void copy_base_host();
  void copy_base_path();
  void copy_base_query();
  void drop_query();
  void begin_path();
  void shorten_path();
  void open_segment();
  void close_segment(bool slash_follows);
  void start_query();
  void start_fragment();
  ParseResult finish();

  std::string_view in_;
  const Url* base_;
  std::size_t p_ = 0;
  State state_ = State::SchemeStart;
  std::optional<ParseError> error_;

  std::string href_;
  Url::Offsets o_;
  SchemeKind kind_ = SchemeKind::NotSpecial;
  bool path_started_ = false;
  std::size_t segment_start_ = 0;
  // The Windows drive letter the file host state hands to the path state.
  std::string_view pending_segment_;
};

ParseResult Parser::run() {
  std::size_t reserve = in_.size() + 8;
  if (base_ != nullptr) reserve += base_href().size();
  href_.reserve(reserve);
  while (state_ != State::Done) {
    if (!step()) return error_.value_or(ParseError::Other);
  }
  return finish();
}

bool Parser::step() {
  const int c = at(p_);
  switch (state_) {
    case State::SchemeStart:
      return scheme_start();
    case State::NoScheme:
      return no_scheme(c);
    case State::SpecialRelativeOrAuthority:
      if (c == '/' && at(p_ + 1) == '/') {
        state_ = State::SpecialAuthorityIgnoreSlashes;
        p_ += 2;
      } else {
        state_ = State::Relative;
      }
      return true;
    case State::PathOrAuthority:
      if (c == '/') {
        state_ = State::Authority;
        ++p_;
      } else {
        state_ = State::Path;
      }
      return true;
    case State::Relative:
      relative(c);
      return true;
    case State::RelativeSlash:
      relative_slash(c);
      return true;
    case State::SpecialAuthoritySlashes:
      if (c == '/' && at(p_ + 1) == '/') p_ += 2;
      state_ = State::SpecialAuthorityIgnoreSlashes;
      return true;
    case State::SpecialAuthorityIgnoreSlashes:
      while (at(p_) == '/' || at(p_) == '\\') ++p_;
      state_ = State::Authority;
      return true;
    case State::Authority:
      return authority();
    case State::Host:
      return host();
    case State::Port:
      return port();
    case State::File:
      file(c);
      return true;
    case State::FileSlash:
      file_slash(c);
      return true;
    case State::FileHost:
      return file_host();
    case State::PathStart:
      path_start(c);
      return true;
    case State::Path:
      path();
      return true;
    case State::OpaquePath:
      opaque_path();
      return true;
    case State::Query:
      query();
      return true;
    case State::Fragment:
      fragment();
      return true;
    case State::Done:
      return true;
  }
  return true;
}

bool Parser::scheme_start() {
  std::size_t end = 0;
  if (is_ascii_alpha(at(0))) {
    end = 1;
    while (end < in_.size() && is_scheme_byte(in_[end])) ++end;
  }
  if (end == 0 || at(end) != ':') {
    state_ = State::NoScheme;
    p_ = 0;
    return true;
  }
  href_.resize(end);
  for (std::size_t i = 0; i < end; ++i) href_[i] = to_lower(in_[i]);
  href_.push_back(':');
  o_.scheme_end = static_cast<std::uint32_t>(end);
  const std::string_view scheme = std::string_view(href_).substr(0, end);
  kind_ = detail::scheme_kind(scheme);
  p_ = end + 1;
  if (kind_ == SchemeKind::File) {
    state_ = State::File;
  } else if (special() && base_ != nullptr && base_->scheme() == scheme) {
    state_ = State::SpecialRelativeOrAuthority;
  } else if (special()) {
    state_ = State::SpecialAuthoritySlashes;
  } else if (at(p_) == '/') {
    state_ = State::PathOrAuthority;
    ++p_;
  } else {
    state_ = State::OpaquePath;
  }
  return true;
}

bool Parser::no_scheme(int c) {
  if (base_ == nullptr || (base_->has_opaque_path() && c != '#')) {
    error_ = ParseError::MissingSchemeNonRelativeUrl;
    return false;
  }
  if (base_->has_opaque_path()) {
    // Same URL with a new fragment.
    const Url::Offsets& b = base_offsets();
    href_.assign(base_href().substr(0, b.hash_start));
    o_ = b;
    o_.has_fragment = false;
    kind_ = base_kind();
    path_started_ = true;
    start_fragment();
    ++p_;
    return true;
  }
  state_ = base_kind() == SchemeKind::File ? State::File : State::Relative;
  return true;
}

void Parser::copy_base_scheme() {
  if (!href_.empty()) return;  // the input named the base's scheme itself
  href_.assign(base_href().substr(0, base_offsets().scheme_end + 1));
  o_.scheme_end = base_offsets().scheme_end;
  kind_ = base_kind();
}

// Appends the base's "//", credentials, host and port (nothing when it has no host).
// The href written so far equals the base's up to its scheme, so offsets carry over.
void Parser::copy_base_authority() {
  const Url::Offsets& b = base_offsets();
  href_.append(base_href().substr(b.scheme_end + 1, b.port_end - (b.scheme_end + 1)));
  o_.username_start = b.username_start;
  o_.username_end = b.username_end;
  o_.password_end = b.password_end;
  o_.host_start = b.host_start;
  o_.host_end = b.host_end;
  o_.port_end = b.port_end;
  o_.port = b.port;
  o_.has_host = b.has_host;
}

// Replaces the host of a file URL (just after "file://") by the base's.
void Parser::copy_base_host() {
  const Url::Offsets& b = base_offsets();
  href_.resize(o_.host_start);
  href_.append(base_href().substr(b.host_start, b.host_end - b.host_start));
  o_.host_end = o_.port_end = static_cast<std::uint32_t>(href_.size());
}

void Parser::copy_base_path() {
  const Url::Offsets& b = base_offsets();
  o_.pathname_start = static_cast<std::uint32_t>(href_.size());
  path_started_ = true;
  href_.append(base_href().substr(b.pathname_start, b.search_start - b.pathname_start));
}

void Parser::copy_base_query() {
  const Url::Offsets& b = base_offsets();
  if (!b.has_query) return;
  o_.search_start = static_cast<std::uint32_t>(href_.size());
  o_.has_query = true;
  href_.append(base_href().substr(b.search_start, b.hash_start - b.search_start));
}

void Parser::drop_query() {
  if (!o_.has_query) return;
  href_.resize(o_.search_start);
  o_.has_query = false;
}

void Parser::relative(int c) {
  copy_base_scheme();
  if (c == '/' || (special() && c == '\\')) {
    state_ = State::RelativeSlash;
    ++p_;
    return;
  }
  copy_base_authority();
  copy_base_path();
  copy_base_query();
  if (c == '?') {
    drop_query();
    start_query();
  } else if (c == '#') {
    start_fragment();
  } else if (c != END_OF_INPUT) {
    drop_query();
    shorten_path();
    state_ = State::Path;
    return;
  } else {
    state_ = State::Done;
  }
  ++p_;
}

void Parser::relative_slash(int c) {
  if (special() && (c == '/' || c == '\\')) {
    state_ = State::SpecialAuthorityIgnoreSlashes;
    ++p_;
  } else if (c == '/') {
    state_ = State::Authority;
    ++p_;
  } else {
    copy_base_authority();
    state_ = State::Path;
  }
}

bool Parser::authority() {
  std::size_t end = p_;
  while (end < in_.size() && !ends_authority(in_[end])) ++end;
  const std::string_view section = in_.substr(p_, end - p_);
  const std::size_t at_sign = section.rfind('@');

  href_.append("//");
  o_.has_host = true;
  o_.username_start = static_cast<std::uint32_t>(href_.size());
  if (at_sign == std::string_view::npos) {
    o_.username_end = o_.password_end = o_.username_start;
  } else {
    const std::string_view userinfo = section.substr(0, at_sign);
    const std::size_t colon = userinfo.find(':');
    detail::append_percent_encoded(href_, userinfo.substr(0, colon), detail::USERINFO_SET);
    o_.username_end = static_cast<std::uint32_t>(href_.size());
    if (colon != std::string_view::npos) {
      href_.push_back(':');
      detail::append_percent_encoded(href_, userinfo.substr(colon + 1), detail::USERINFO_SET);
      if (href_.size() == o_.username_end + 1u) href_.pop_back();  // empty password
    }
    o_.password_end = static_cast<std::uint32_t>(href_.size());
    if (o_.password_end > o_.username_start) href_.push_back('@');
    if (at_sign + 1 == section.size()) {
      error_ = ParseError::HostMissing;
      return false;
    }
    p_ += at_sign + 1;
  }
  state_ = State::Host;
  return true;
}

bool Parser::host() {
  std::size_t end = p_;
  bool in_brackets = false;
  for (; end < in_.size(); ++end) {
    const char c = in_[end];
    if ((c == ':' && !in_brackets) || ends_authority(c)) break;
    if (c == '[') in_brackets = true;
    if (c == ']') in_brackets = false;
  }
  const std::string_view text = in_.substr(p_, end - p_);
  const bool port_follows = at(end) == ':';
  if (text.empty() && (port_follows || special())) {
    error_ = ParseError::HostMissing;
    return false;
  }
  o_.host_start = static_cast<std::uint32_t>(href_.size());
  if (auto error = detail::append_host(href_, text, special())) {
    error_ = error;
    return false;
  }
  o_.host_end = o_.port_end = static_cast<std::uint32_t>(href_.size());
  if (port_follows) {
    state_ = State::Port;
    p_ = end + 1;
  } else {
    state_ = State::PathStart;
    p_ = end;
  }
  return true;
}

bool Parser::port() {
  std::size_t end = p_;
  std::uint32_t value = 0;
  while (end < in_.size() && is_ascii_digit(in_[end])) {
    value = value * 10 + static_cast<std::uint32_t>(in_[end] - '0');
    if (value > 65535) {
      error_ = ParseError::InvalidPort;
      return false;
    }
    ++end;
  }
  if (end < in_.size() && !ends_authority(in_[end])) {
    error_ = ParseError::InvalidPort;
    return false;
  }
  if (end > p_ && value != detail::default_port(kind_)) {
    o_.port = static_cast<std::uint16_t>(value);
    href_.push_back(':');
    append_decimal(href_, value);
  }
  o_.port_end = static_cast<std::uint32_t>(href_.size());
  state_ = State::PathStart;
  p_ = end;
  return true;
}

void Parser::file(int c) {
  if (href_.empty()) {
    href_.assign("file:");
    o_.scheme_end = 4;
  }
  kind_ = SchemeKind::File;
  href_.append("//");
  o_.has_host = true;
  o_.username_start = o_.username_end = o_.password_end = o_.host_start = o_.host_end =
      o_.port_end = static_cast<std::uint32_t>(href_.size());
  if (c == '/' || c == '\\') {
    state_ = State::FileSlash;
    ++p_;
    return;
  }
  if (base_ == nullptr || base_kind() != SchemeKind::File) {
    state_ = State::Path;
    return;
  }
  copy_base_host();
  copy_base_path();
  copy_base_query();
  if (c == '?') {
    drop_query();
    start_query();
  } else if (c == '#') {
    start_fragment();
  } else if (c != END_OF_INPUT) {
    drop_query();
    if (!starts_with_windows_drive_letter(in_.substr(p_))) {
      shorten_path();
    } else {
      href_.resize(o_.pathname_start);
    }
    state_ = State::Path;
    return;
  } else {
    state_ = State::Done;
  }
  ++p_;
}

void Parser::file_slash(int c) {
  if (c == '/' || c == '\\') {
    state_ = State::FileHost;
    ++p_;
    return;
  }
  if (base_ != nullptr && base_kind() == SchemeKind::File) {
    copy_base_host();
    const Url::Offsets& b = base_offsets();
    std::string_view first =
        base_href().substr(b.pathname_start, b.search_start - b.pathname_start);
    if (!first.empty()) first = first.substr(1, first.find('/', 1) - 1);
    if (!starts_with_windows_drive_letter(in_.substr(p_)) &&
        is_normalized_windows_drive_letter(first)) {
      begin_path();
      href_.push_back('/');
      href_.append(first);
    }
  }
  state_ = State::Path;
}

bool Parser::file_host() {
  std::size_t end = p_;
  while (end < in_.size() && in_[end] != '/' && in_[end] != '\\' && in_[end] != '?' &&
         in_[end] != '#') {
    ++end;
  }
  const std::string_view text = in_.substr(p_, end - p_);
  p_ = end;
  if (is_windows_drive_letter(text)) {
    // A drive letter where the host would be: it starts the path, the host stays empty.
    pending_segment_ = text;
    state_ = State::Path;
    return true;
  }
  state_ = State::PathStart;
  if (text.empty()) return true;
  href_.resize(o_.host_start);
  if (auto error = detail::append_host(href_, text, true)) {
    error_ = error;
    return false;
  }
  if (std::string_view(href_).substr(o_.host_start) == "localhost") href_.resize(o_.host_start);
  o_.host_end = o_.port_end = static_cast<std::uint32_t>(href_.size());
  return true;
}

void Parser::begin_path() {
  if (path_started_) return;
  path_started_ = true;
  o_.pathname_start = static_cast<std::uint32_t>(href_.size());
}

void Parser::path_start(int c) {
  begin_path();
  if (special()) {
    if (c == '/' || c == '\\') ++p_;
    state_ = State::Path;
  } else if (c == '?') {
    start_query();
    ++p_;
  } else if (c == '#') {
    start_fragment();
    ++p_;
  } else if (c != END_OF_INPUT) {
    if (c == '/') ++p_;
    state_ = State::Path;
  } else {
    state_ = State::Done;
  }
}

void Parser::shorten_path() {
  const std::string_view path = std::string_view(href_).substr(o_.pathname_start);
  if (path.empty()) return;
  if (kind_ == SchemeKind::File && path.size() == 3 &&
      is_normalized_windows_drive_letter(path.substr(1))) {
    return;
  }
  href_.resize(o_.pathname_start + path.rfind('/'));
}

void Parser::open_segment() {
  href_.push_back('/');
  segment_start_ = href_.size();
}

void Parser::close_segment(bool slash_follows) {
  const std::string_view segment = std::string_view(href_).substr(segment_start_);
  if (is_double_dot(segment)) {
    href_.resize(segment_start_ - 1);
    shorten_path();
    if (!slash_follows) href_.push_back('/');
  } else if (is_dot(segment)) {
    href_.resize(segment_start_ - 1);
    if (!slash_follows) href_.push_back('/');
  } else if (kind_ == SchemeKind::File && segment_start_ - 1 == o_.pathname_start &&
             is_windows_drive_letter(segment)) {
    href_[segment_start_ + 1] = ':';
  }
}

void Parser::path() {
  begin_path();
  open_segment();
  if (!pending_segment_.empty()) {
    href_.append(pending_segment_);
    pending_segment_ = {};
  }
  const bool is_special = special();
  std::size_t i = p_;
  while (true) {
    std::size_t run = i;
    while (run < in_.size() && !PATH_ATTENTION[static_cast<unsigned char>(in_[run])]) ++run;
    href_.append(in_.data() + i, run - i);
    i = run;
    const int c = at(i);
    const bool slash = c == '/' || (is_special && c == '\\');
    if (c == END_OF_INPUT || slash || c == '?' || c == '#') {
      close_segment(slash);
      ++i;
      if (slash) {
        open_segment();
        continue;
      }
      if (c == '?') {
        start_query();
      } else if (c == '#') {
        start_fragment();
      } else {
        state_ = State::Done;
      }
      p_ = i;
      return;
    }
    // "\" in a non-special URL, or a byte of the path percent-encode set.
    if (detail::in_encode_set(static_cast<unsigned char>(c), detail::PATH_SET)) {
      detail::append_percent_byte(href_, static_cast<unsigned char>(c));
    } else {
      href_.push_back(static_cast<char>(c));
    }
    ++i;
  }
}

void Parser::opaque_path() {
  if (!path_started_) {
    begin_path();
    o_.opaque_path = true;
  }
  std::size_t i = p_;
  for (; i < in_.size(); ++i) {
    const char c = in_[i];
    if (c == '?' || c == '#') break;
    if (c == ' ') {
      const int next = at(i + 1);
      if (next == '?' || next == '#') {
        href_.append("%20");
      } else {
        href_.push_back(' ');
      }
    } else if (detail::in_encode_set(static_cast<unsigned char>(c), detail::C0_CONTROL_SET)) {
      detail::append_percent_byte(href_, static_cast<unsigned char>(c));
    } else {
      href_.push_back(c);
    }
  }
  if (at(i) == '?') {
    start_query();
  } else if (at(i) == '#') {
    start_fragment();
  } else {
    state_ = State::Done;
  }
  p_ = i + 1;
}

void Parser::start_query() {
  o_.search_start = static_cast<std::uint32_t>(href_.size());
  o_.has_query = true;
  href_.push_back('?');
  state_ = State::Query;
}

void Parser::start_fragment() {
  o_.hash_start = static_cast<std::uint32_t>(href_.size());
  o_.has_fragment = true;
  href_.push_back('#');
  state_ = State::Fragment;
}

void Parser::query() {
  std::size_t end = in_.find('#', p_);
  if (end == std::string_view::npos) end = in_.size();
  detail::append_percent_encoded(href_, in_.substr(p_, end - p_),
                                 special() ? detail::SPECIAL_QUERY_SET : detail::QUERY_SET);
  if (end < in_.size()) {
    start_fragment();
  } else {
    state_ = State::Done;
  }
  p_ = end + 1;
}

void Parser::fragment() {
  detail::append_percent_encoded(href_, in_.substr(p_), detail::FRAGMENT_SET);
  state_ = State::Done;
  p_ = in_.size() + 1;
}

ParseResult Parser::finish() {
  const auto size = [this] { return static_cast<std::uint32_t>(href_.size()); };
  if (href_.size() + 2 > MAX_HREF_LENGTH) return ParseError::InputTooLong;
  if (!o_.has_host) {
    o_.username_start = o_.username_end = o_.password_end = o_.host_start = o_.host_end =
        o_.port_end = o_.scheme_end + 1;
  }
  if (!path_started_) o_.pathname_start = size();
  if (!o_.has_fragment) o_.hash_start = size();
  if (!o_.has_query) o_.search_start = o_.hash_start;
  // Without a host, a path starting with an empty segment would read as "//host":
  // "/." keeps it a path.
  if (!o_.has_host && !o_.opaque_path && o_.search_start - o_.pathname_start > 1 &&
      href_[o_.pathname_start] == '/' && href_[o_.pathname_start + 1] == '/') {
    href_.insert(o_.pathname_start, "/.");
    o_.pathname_start += 2;
    o_.search_start += 2;
    o_.hash_start += 2;
  }
  return Url(std::move(href_), o_);
}

std::string_view trim_c0_and_space(std::string_view input) noexcept {
  while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) {
    input.remove_prefix(1);
  }
  while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) {
    input.remove_suffix(1);
  }
  return input;
}

struct InputTraits {
  bool ascii;
  bool tab_or_newline;
};

// Eight bytes at a time: any byte >= 0x80, any tab, LF or CR.
InputTraits scan(std::string_view input) noexcept {
  constexpr std::uint64_t ONES = 0x0101010101010101;
  constexpr std::uint64_t HIGHS = 0x8080808080808080;
  const auto has_zero_byte = [](std::uint64_t v) { return (v - ONES) & ~v & HIGHS; };
  std::uint64_t high = 0;
  std::uint64_t breaks = 0;
  std::size_t i = 0;
  for (; i + 8 <= input.size(); i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, input.data() + i, 8);
    high |= word;
    breaks |= has_zero_byte(word ^ (ONES * '\t')) | has_zero_byte(word ^ (ONES * '\n')) |
              has_zero_byte(word ^ (ONES * '\r'));
  }
  bool tail_breaks = false;
  for (; i < input.size(); ++i) {
    const char c = input[i];
    high |= static_cast<unsigned char>(c);
    tail_breaks = tail_breaks || c == '\t' || c == '\n' || c == '\r';
  }
  return {(high & HIGHS) == 0, breaks != 0 || tail_breaks};
}

}  // namespace

std::string_view to_string(ParseError error) noexcept {
  switch (error) {
    case ParseError::MissingSchemeNonRelativeUrl:
      return "relative URL without a base";
    case ParseError::InvalidHost:
      return "invalid host";
    case ParseError::InvalidPort:
      return "invalid port";
    case ParseError::InvalidCredentials:
      return "invalid credentials";
    case ParseError::HostMissing:
      return "host missing";
    case ParseError::InputTooLong:
      return "input too long";
    case ParseError::Other:
      break;
  }
  return "invalid URL";
}

std::optional<std::string> scheme_of(std::string_view input) {
  // Every byte that trimming or the removal of tabs and newlines drops is ASCII, and so is
  // every byte of a scheme: the bytes can be read as they are, before any UTF-8 repair.
  input = trim_c0_and_space(input);
  std::string scheme;
  for (const char c : input) {
    if (c == '\t' || c == '\n' || c == '\r') continue;
    if (c == ':') return scheme.empty() ? std::nullopt : std::optional(std::move(scheme));
    if (scheme.empty() ? !is_ascii_alpha(c) : !is_scheme_byte(c)) return std::nullopt;
    scheme.push_back(to_lower(c));
  }
  return std::nullopt;  // no ":" after it
}

namespace detail {

ParseResult parse_with_state_machine(std::string_view input, const Url* base) {
  if (input.size() > MAX_INPUT_LENGTH) return ParseError::InputTooLong;
  try {
    // The Standard parses code points: decode first (U+FFFD for invalid bytes), then
    // trim and drop tabs and newlines.
    std::string cleaned;
    const InputTraits traits = scan(input);
    if (!traits.ascii && !util::is_valid_utf8(input)) {
      cleaned = util::to_valid_utf8(input);
      input = cleaned;
    }
    input = trim_c0_and_space(input);
    if (traits.tab_or_newline) {
      std::string without;
      without.reserve(input.size());
      for (char c : input) {
        if (c != '\t' && c != '\n' && c != '\r') without.push_back(c);
      }
      cleaned = std::move(without);
      input = cleaned;
    }
    return Parser(input, base).run();
  } catch (const std::bad_alloc&) {
    // Only a pathological input can exhaust memory; it is not a URL we can hold.
    return ParseError::InputTooLong;
  }
}

}  // namespace detail

ParseResult parse(std::string_view input, const Url* base) {
  if (input.size() > MAX_INPUT_LENGTH) return ParseError::InputTooLong;
  // Trimming looks only at bytes below 0x21, which UTF-8 repair never touches, so the
  // single pass can run on the raw bytes: it refuses anything non-ASCII itself.
  try {
    std::string href;
    Url::Offsets offsets;
    if (detail::parse_plain_web_url(trim_c0_and_space(input), href, offsets)) {
      return Url(std::move(href), offsets);
    }
  } catch (const std::bad_alloc&) {
    return ParseError::InputTooLong;
  }
  return detail::parse_with_state_machine(input, base);
}

}  // namespace tavelmir::url
