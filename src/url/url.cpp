// Component getters of a parsed URL: views into its href, found through its offsets.
#include "url/url.h"

#include <string>

#include "url/form_urlencoded.h"
#include "url/scheme.h"

namespace tavelmir::url {

namespace {
std::string_view slice(const std::string& s, std::uint32_t begin, std::uint32_t end) noexcept {
  return std::string_view(s).substr(begin, end - begin);
}
}  // namespace

std::string_view Url::href() const noexcept { return href_; }

std::string_view Url::scheme() const noexcept { return slice(href_, 0, offsets_.scheme_end); }

std::string_view Url::protocol() const noexcept {
  return href_.empty() ? std::string_view() : slice(href_, 0, offsets_.scheme_end + 1);
}

std::string_view Url::username() const noexcept {
  return slice(href_, offsets_.username_start, offsets_.username_end);
}

std::string_view Url::password() const noexcept {
  if (offsets_.password_end == offsets_.username_end) return {};
  return slice(href_, offsets_.username_end + 1, offsets_.password_end);
}

bool Url::has_host() const noexcept { return offsets_.has_host; }

std::string_view Url::hostname() const noexcept {
  return slice(href_, offsets_.host_start, offsets_.host_end);
}

std::optional<std::uint16_t> Url::port() const noexcept { return offsets_.port; }

std::string_view Url::host() const noexcept {
  return slice(href_, offsets_.host_start, offsets_.port_end);
}

std::string_view Url::pathname() const noexcept {
  return slice(href_, offsets_.pathname_start, offsets_.search_start);
}

bool Url::has_opaque_path() const noexcept { return offsets_.opaque_path; }

std::optional<std::string_view> Url::query() const noexcept {
  if (!offsets_.has_query) return std::nullopt;
  return slice(href_, offsets_.search_start + 1, offsets_.hash_start);
}

std::optional<std::string_view> Url::fragment() const noexcept {
  if (!offsets_.has_fragment) return std::nullopt;
  return std::string_view(href_).substr(offsets_.hash_start + 1);
}

std::string_view Url::search() const noexcept {
  if (offsets_.hash_start - offsets_.search_start <= 1) return {};
  return slice(href_, offsets_.search_start, offsets_.hash_start);
}

std::string_view Url::hash() const noexcept {
  if (!offsets_.has_fragment || offsets_.hash_start + 1 == href_.size()) return {};
  return std::string_view(href_).substr(offsets_.hash_start);
}

std::string Url::origin() const {
  switch (detail::scheme_kind(scheme())) {
    case detail::SchemeKind::Http:
    case detail::SchemeKind::Https:
    case detail::SchemeKind::Ws:
    case detail::SchemeKind::Wss:
    case detail::SchemeKind::Ftp: {
      std::string origin(protocol());
      origin.append("//");
      origin.append(host());
      return origin;
    }
    case detail::SchemeKind::File:
      return "null";
    case detail::SchemeKind::NotSpecial:
      break;
  }
  if (scheme() == "blob") {
    // A blob URL's origin is the origin of the URL its path names, if that is a web URL.
    const ParseResult inner = parse(pathname());
    if (inner && (inner->scheme() == "http" || inner->scheme() == "https")) {
      return inner->origin();
    }
  }
  return "null";
}

void Url::append_query_pair(std::string_view name, std::string_view value) {
  std::vector<QueryPair> pairs = parse_form_urlencoded(query().value_or(std::string_view()));
  pairs.emplace_back(name, value);
  const std::string serialized = serialize_form_urlencoded(pairs);

  const std::string_view rest = std::string_view(href_).substr(offsets_.hash_start);
  std::string href;
  href.reserve(offsets_.search_start + 1 + serialized.size() + rest.size());
  href.append(href_, 0, offsets_.search_start);
  href.push_back('?');
  href.append(serialized);
  const auto hash_start = static_cast<std::uint32_t>(href.size());
  href.append(rest);
  href_ = std::move(href);
  offsets_.has_query = true;
  offsets_.hash_start = hash_start;
}

}  // namespace tavelmir::url
