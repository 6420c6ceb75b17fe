// tavelmir-url: a developer tool. Reads lines from standard input, each an input URL
// optionally followed by a TAB and a base URL, and prints one line per input line: the
// href the parser produces, or "failure".
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "url/url.h"

int main() {
  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) {
    std::string_view input = line;
    std::optional<tavelmir::url::ParseResult> base;
    if (const std::size_t tab = input.find('\t'); tab != std::string_view::npos) {
      base.emplace(tavelmir::url::parse(input.substr(tab + 1)));
      input = input.substr(0, tab);
    }
    if (base && !*base) {
      std::cout << "failure\n";
      continue;
    }
    const tavelmir::url::ParseResult url =
        tavelmir::url::parse(input, base ? &base->value() : nullptr);
    if (url) {
      std::cout << url->href() << '\n';
    } else {
      std::cout << "failure\n";
    }
  }
  return 0;
}
