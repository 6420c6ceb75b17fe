// The ICU conversion of a long domain name, a few labels at a time.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tavelmir::url::detail {

// A name of more labels than this is converted in groups of this many labels.
inline constexpr std::size_t LABELS_PER_GROUP = 32;

// uts46_to_ascii done in groups of at most `labels_per_group` labels, with the Bidi rule
// still applied across the whole name: the same result, in time that grows with the
// length of the name only. `domain` is valid UTF-8; `labels_per_group` is at least 1.
std::optional<std::string> uts46_to_ascii_in_groups(std::string_view domain,
                                                    std::size_t labels_per_group);

}  // namespace tavelmir::url::detail
