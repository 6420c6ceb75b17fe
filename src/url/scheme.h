// Special schemes and their default ports.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tavelmir::url::detail {

enum class SchemeKind : std::uint8_t { NotSpecial, Http, Https, Ws, Wss, Ftp, File };

// `scheme` is lower case.
constexpr SchemeKind scheme_kind(std::string_view scheme) noexcept {
  if (scheme == "http") return SchemeKind::Http;
  if (scheme == "https") return SchemeKind::Https;
  if (scheme == "ws") return SchemeKind::Ws;
  if (scheme == "wss") return SchemeKind::Wss;
  if (scheme == "ftp") return SchemeKind::Ftp;
  if (scheme == "file") return SchemeKind::File;
  return SchemeKind::NotSpecial;
}

constexpr bool is_special(SchemeKind kind) noexcept { return kind != SchemeKind::NotSpecial; }

constexpr std::optional<std::uint16_t> default_port(SchemeKind kind) noexcept {
  switch (kind) {
    case SchemeKind::Http:
    case SchemeKind::Ws:
      return 80;
    case SchemeKind::Https:
    case SchemeKind::Wss:
      return 443;
    case SchemeKind::Ftp:
      return 21;
    default:
      return std::nullopt;
  }
}

}  // namespace tavelmir::url::detail
