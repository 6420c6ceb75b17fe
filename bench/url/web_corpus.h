// A deterministic corpus of web URLs shaped like what a browser navigates to: mostly
// https, subdomains, multi-segment paths, tracking queries, some fragments, ports,
// upper case and percent-escapes, and a few international domain names.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tavelmir::url::bench {

std::vector<std::string> make_web_corpus(std::size_t count, unsigned seed = 1);

}  // namespace tavelmir::url::bench
