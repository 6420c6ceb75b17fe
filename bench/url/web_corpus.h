// URL corpora for the benchmark.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavelmir::url::bench {

// A fixed list of a few hundred links of the kind documentation and messages carry, as a
// user clicks them: the figure the parser is tuned for.
std::span<const std::string_view> documentation_urls();

// A deterministic corpus of generated web URLs: mostly https, subdomains, multi-segment
// paths, long tracking queries, some fragments, ports, upper case and percent-escapes,
// and 2% international domain names.
std::vector<std::string> make_web_corpus(std::size_t count, unsigned seed = 1);

}  // namespace tavelmir::url::bench
