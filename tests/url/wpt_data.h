// Loads the Web Platform Tests URL data files named by the build.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tavelmir::url::test {

// The folder holding urltestdata.json, toascii.json and IdnaTestV2.json: the environment
// variable TAVELMIR_WPT_URL_DIR when set, else the folder compiled in.
std::string wpt_url_dir();

// The parsed file, or nullopt (with the reason in `error`) when it cannot be read.
// Lone UTF-16 surrogates escaped in the JSON become U+FFFD, as they do when a browser
// converts the test's string to a URL.
std::optional<nlohmann::json> load_wpt_file(const std::string& name, std::string* error);

}  // namespace tavelmir::url::test
