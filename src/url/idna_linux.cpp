#include "url/idna_linux.h"

#include <unicode/uidna.h>
#include <unicode/utypes.h>

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "url/idna.h"
#include "util/utf8.h"

namespace tavelmir::url::detail {
namespace {

// ICU always checks hyphens and DNS lengths; the URL Standard turns both checks off.
constexpr std::uint32_t IGNORED_ERRORS =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

// One immutable converter for the process; ICU allows concurrent use of a UIDNA.
const UIDNA* converter() {
  static const UIDNA* const instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    const UIDNA* idna =
        uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                            UIDNA_NONTRANSITIONAL_TO_UNICODE,
                        &status);
    return U_SUCCESS(status) ? idna : nullptr;
  }();
  return instance;
}

// UTS #46 data of Unicode 15.1 and 16.0 that differs from ICU 72's (Unicode 15.0) for
// code points ICU 72 already knows. ICU 74+ carries the same data, so there this
// pre-mapping changes nothing. `to` 0 means "ignored" (mapped to nothing).
struct Remap {
  char32_t first;
  char32_t last;
  char32_t to;  // replacement of `first`; the range maps to consecutive code points
};
constexpr std::array<Remap, 18> NEWER_UTS46_DATA = {{
    {0x04C0, 0x04C0, 0x04CF},     // CYRILLIC LETTER PALOCHKA: now its lower case
    {0x10A0, 0x10C5, 0x2D00},     // GEORGIAN CAPITAL LETTERs: now their lower case
    {0x10C7, 0x10C7, 0x2D27},     //
    {0x10CD, 0x10CD, 0x2D2D},     //
    {0x115F, 0x1160, 0},          // HANGUL fillers: now ignored
    {0x17B4, 0x17B5, 0},          // KHMER VOWEL INHERENT AQ and AA: now ignored
    {0x180E, 0x180E, 0},          // MONGOLIAN VOWEL SEPARATOR: now ignored
    {0x1E9E, 0x1E9E, 0x00DF},     // LATIN CAPITAL LETTER SHARP S: now "ß", no longer "ss"
    {0x206A, 0x206F, 0},          // deprecated format characters: now ignored
    {0x2132, 0x2132, 0x214E},     // TURNED CAPITAL F: now its lower case
    {0x2183, 0x2183, 0x2184},     // ROMAN NUMERAL REVERSED ONE HUNDRED: now its lower case
    {0x3164, 0x3164, 0},          // HANGUL FILLER: now ignored
    {0xFFA0, 0xFFA0, 0},          // HALFWIDTH HANGUL FILLER: now ignored
    {0x1D173, 0x1D17A, 0},        // MUSICAL SYMBOL BEGIN/END BEAM, TIE, SLUR, PHRASE: ignored
    {0x2F868, 0x2F868, 0x36FC},   // CJK COMPATIBILITY IDEOGRAPHs: now their NFKC form
    {0x2F874, 0x2F874, 0x5F53},   //
    {0x2F91F, 0x2F91F, 0x243AB},  //
    {0x2F95F, 0x2F95F, 0x7AEE},   //
}};
constexpr Remap LAST_COMPATIBILITY_IDEOGRAPH{0x2F9BF, 0x2F9BF, 0x45D7};

std::optional<char32_t> newer_mapping(char32_t c) {
  if (c == LAST_COMPATIBILITY_IDEOGRAPH.first) return LAST_COMPATIBILITY_IDEOGRAPH.to;
  for (const Remap& remap : NEWER_UTS46_DATA) {
    if (c >= remap.first && c <= remap.last) {
      return remap.to == 0 ? 0 : remap.to + (c - remap.first);
    }
  }
  return std::nullopt;
}

// `domain` with NEWER_UTS46_DATA applied; `domain` is valid UTF-8.
std::string apply_newer_data(std::string_view domain) {
  std::string out;
  out.reserve(domain.size());
  for (std::size_t i = 0; i < domain.size();) {
    const util::Utf8Step step = util::decode_utf8_at(domain, i);
    if (const auto mapped = newer_mapping(step.code_point)) {
      if (*mapped != 0) util::append_utf8(out, *mapped);
    } else {
      out.append(domain.substr(i, step.length));
    }
    i += step.length;
  }
  return out;
}

// ICU's answer for one name: its ASCII form and the errors it found.
struct IcuResult {
  std::string ascii;
  std::uint32_t errors = 0;
};

std::optional<IcuResult> icu_to_ascii(std::string_view domain) {
  const UIDNA* idna = converter();
  if (idna == nullptr || domain.size() > static_cast<std::size_t>(INT32_MAX / 4)) {
    return std::nullopt;
  }
  const auto length = static_cast<std::int32_t>(domain.size());
  // A first guess; ICU tells the size it needs when the guess is too small.
  std::string out(domain.size() * 2 + 64, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const std::int32_t written =
        uidna_nameToASCII_UTF8(idna, domain.data(), length, out.data(),
                               static_cast<std::int32_t>(out.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
      out.assign(static_cast<std::size_t>(written), '\0');
      continue;
    }
    if (U_FAILURE(status)) return std::nullopt;
    out.resize(static_cast<std::size_t>(written));
    return IcuResult{std::move(out), info.errors};
  }
  return std::nullopt;
}

std::optional<std::string> convert_whole(std::string_view domain) {
  auto result = icu_to_ascii(domain);
  if (!result || (result->errors & ~IGNORED_ERRORS) != 0) return std::nullopt;
  return std::move(result->ascii);
}

// The length of the label separator at `i` ("." or one of the three that UTS #46 maps to
// it), 0 when there is none. `domain` is valid UTF-8.
std::size_t separator_at(std::string_view domain, std::size_t i) {
  if (domain[i] == '.') return 1;
  const std::string_view rest = domain.substr(i, 3);
  return rest == "\xE3\x80\x82" || rest == "\xEF\xBC\x8E" || rest == "\xEF\xBD\xA1" ? 3 : 0;
}

// The name cut into runs of whole labels, at most `labels_per_group` each; the separators
// between two runs are left out.
std::vector<std::string_view> label_groups(std::string_view domain, std::size_t labels_per_group) {
  std::vector<std::string_view> groups;
  std::size_t start = 0;
  std::size_t labels = 1;
  for (std::size_t i = 0; i < domain.size();) {
    const std::size_t separator = separator_at(domain, i);
    if (separator == 0) {
      ++i;
      continue;
    }
    if (labels == labels_per_group) {
      groups.push_back(domain.substr(start, i - start));
      start = i + separator;
      labels = 1;
    } else {
      ++labels;
    }
    i += separator;
  }
  groups.push_back(domain.substr(start));
  return groups;
}

std::size_t label_count(std::string_view domain) {
  std::size_t labels = 1;
  for (std::size_t i = 0; i < domain.size();) {
    const std::size_t separator = separator_at(domain, i);
    labels += separator != 0 ? 1 : 0;
    i += separator != 0 ? separator : 1;
  }
  return labels;
}

// Labels ICU is certain to accept, appended to a group to learn how the group fares in
// the Bidi rule: a right-to-left label (HEBREW LETTER ALEF) makes the name one that the
// rule applies to, and a label that begins with a digit fails the rule exactly when the
// name is one it applies to.
constexpr std::string_view RIGHT_TO_LEFT_LABEL = ".\xD7\x90";
constexpr std::string_view RIGHT_TO_LEFT_LABEL_ASCII = ".xn--4db";
constexpr std::string_view DIGIT_LABEL = ".0";

}  // namespace

std::optional<std::string> uts46_to_ascii_in_groups(std::string_view domain,
                                                    std::size_t labels_per_group) {
  const std::string mapped = apply_newer_data(domain);
  const auto groups = label_groups(mapped, labels_per_group);
  std::string out;
  out.reserve(domain.size() * 2);
  bool some_group_fails_bidi = false;
  std::string text;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    text.assign(groups[i]).append(RIGHT_TO_LEFT_LABEL);
    const auto result = icu_to_ascii(text);
    if (!result || (result->errors & ~IGNORED_ERRORS & ~UIDNA_ERROR_BIDI) != 0 ||
        !result->ascii.ends_with(RIGHT_TO_LEFT_LABEL_ASCII)) {
      return std::nullopt;
    }
    some_group_fails_bidi = some_group_fails_bidi || (result->errors & UIDNA_ERROR_BIDI) != 0;
    if (i != 0) out.push_back('.');
    out.append(result->ascii, 0, result->ascii.size() - RIGHT_TO_LEFT_LABEL_ASCII.size());
  }
  // A label fails the Bidi rule: that counts only when some label is right-to-left.
  if (some_group_fails_bidi) {
    for (const std::string_view group : groups) {
      text.assign(group).append(DIGIT_LABEL);
      const auto result = icu_to_ascii(text);
      if (!result || (result->errors & UIDNA_ERROR_BIDI) != 0) return std::nullopt;
    }
  }
  return out;
}

std::optional<std::string> uts46_to_ascii(std::string_view input) {
  // ICU moves the rest of the name after every label it converts, which makes its time
  // grow with the square of the number of labels; a long name goes in groups of labels.
  if (label_count(input) > LABELS_PER_GROUP) {
    return uts46_to_ascii_in_groups(input, LABELS_PER_GROUP);
  }
  return convert_whole(apply_newer_data(input));
}

}  // namespace tavelmir::url::detail
