#include "config/semantic_version.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

namespace tavelmir::config {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool all_digits(std::string_view text) {
  for (char c : text) {
    if (!is_digit(c)) return false;
  }
  return true;
}

std::unexpected<Error> reject(std::string_view text, std::string_view why) {
  // Appended piece by piece: at -O3 GCC 12 reports a false -Wrestrict inside libstdc++ for
  // a string literal + std::string concatenation (GCC bug 105329).
  std::string message;
  message.reserve(text.size() + why.size() + 32);
  message.append("'").append(text).append("' is not a semantic version: ").append(why);
  return fail(std::move(message));
}

// One of MAJOR, MINOR, PATCH: "0" or digits without a leading zero, within 64 bits.
Result<std::uint64_t> parse_number(std::string_view text, std::string_view part,
                                   std::string_view whole) {
  const std::string name(part);
  if (text.empty()) return reject(whole, name + " version is empty");
  if (!all_digits(text)) return reject(whole, name + " version is not a number");
  if (text.size() > 1 && text.front() == '0') {
    return reject(whole, name + " version has a leading zero");
  }
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    return reject(whole, name + " version is too large");
  }
  return value;
}

// Dot-separated identifiers after "-" or "+".
Result<std::vector<std::string>> parse_identifiers(std::string_view text, bool pre_release,
                                                   std::string_view whole) {
  const std::string kind = pre_release ? "pre-release" : "build";
  std::vector<std::string> identifiers;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    const std::string_view identifier =
        text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (identifier.empty()) return reject(whole, "empty " + kind + " identifier");
    for (char c : identifier) {
      if (!is_identifier_char(c)) return reject(whole, "invalid character in " + kind);
    }
    if (pre_release && identifier.size() > 1 && identifier.front() == '0' &&
        all_digits(identifier)) {
      return reject(whole, "numeric pre-release identifier has a leading zero");
    }
    identifiers.emplace_back(identifier);
    if (dot == std::string_view::npos) return identifiers;
    start = dot + 1;
  }
}

}  // namespace

Result<SemanticVersion> parse_semantic_version(std::string_view text) {
  // The build part may itself hold "-", so it is split off first.
  const std::size_t plus = text.find('+');
  const std::string_view before_build = text.substr(0, plus);
  const std::size_t dash = before_build.find('-');
  const std::string_view core = before_build.substr(0, dash);

  const std::size_t first_dot = core.find('.');
  const std::size_t second_dot =
      first_dot == std::string_view::npos ? first_dot : core.find('.', first_dot + 1);
  if (second_dot == std::string_view::npos) {
    return reject(text, "expected MAJOR.MINOR.PATCH");
  }
  if (core.find('.', second_dot + 1) != std::string_view::npos) {
    return reject(text, "more than three version numbers");
  }

  SemanticVersion version;
  auto major = parse_number(core.substr(0, first_dot), "major", text);
  if (!major) return std::unexpected(major.error());
  auto minor = parse_number(core.substr(first_dot + 1, second_dot - first_dot - 1), "minor", text);
  if (!minor) return std::unexpected(minor.error());
  auto patch = parse_number(core.substr(second_dot + 1), "patch", text);
  if (!patch) return std::unexpected(patch.error());
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;

  if (dash != std::string_view::npos) {
    auto pre_release = parse_identifiers(before_build.substr(dash + 1), true, text);
    if (!pre_release) return std::unexpected(pre_release.error());
    version.pre_release = std::move(*pre_release);
  }
  if (plus != std::string_view::npos) {
    auto build = parse_identifiers(text.substr(plus + 1), false, text);
    if (!build) return std::unexpected(build.error());
    version.build = std::move(*build);
  }
  return version;
}

}  // namespace tavelmir::config
