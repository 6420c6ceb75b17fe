// Parse time per URL: on the Web Platform Tests inputs (each against its base), on links
// as documentation carries them, on a generated corpus of web URLs, and on single typical
// URLs; plus the component getters.
// Allocations per parse are counted with a replaced global operator new.
#include <benchmark/benchmark.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "counting_new.h"
#include "url/plain_web_url.h"
#include "url/url.h"
#include "web_corpus.h"

namespace tavelmir::url {
namespace {

struct Case {
  std::string input;
  std::optional<Url> base;
};

// urltestdata.json inputs with their bases parsed once, ahead of the timing.
const std::vector<Case>& wpt_cases() {
  static const std::vector<Case> cases = [] {
    std::vector<Case> out;
    std::ifstream file(std::string(TAVELMIR_WPT_URL_DIR) + "/urltestdata.json");
    std::stringstream text;
    text << file.rdbuf();
    const nlohmann::json data = nlohmann::json::parse(text.str(), nullptr, false);
    if (!data.is_array()) return out;
    for (const auto& c : data) {
      if (!c.is_object()) continue;
      Case entry{c.value("input", ""), std::nullopt};
      if (c.contains("base") && c["base"].is_string()) {
        ParseResult base = parse(c["base"].get<std::string>());
        if (!base) continue;
        entry.base = std::move(base).value();
      }
      out.push_back(std::move(entry));
    }
    return out;
  }();
  return cases;
}

const std::vector<std::string>& web_corpus() {
  static const std::vector<std::string> corpus = bench::make_web_corpus(10000);
  return corpus;
}

void report(benchmark::State& state, std::size_t urls_per_iteration, long allocations) {
  const auto urls =
      static_cast<double>(urls_per_iteration) * static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<std::int64_t>(urls));
  state.counters["ns_per_url"] =
      benchmark::Counter(urls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_url"] = static_cast<double>(allocations) / urls;
}

void BM_ParseWptInputs(benchmark::State& state) {
  const auto& cases = wpt_cases();
  const long before = bench::allocation_count();
  for (auto _ : state) {
    for (const Case& c : cases) {
      ParseResult url = parse(c.input, c.base ? &*c.base : nullptr);
      benchmark::DoNotOptimize(url);
    }
  }
  report(state, cases.size(), bench::allocation_count() - before);
}
BENCHMARK(BM_ParseWptInputs);

// The headline figure: the links of documentation and messages.
void BM_ParseDocumentationUrls(benchmark::State& state) {
  const auto corpus = bench::documentation_urls();
  const long before = bench::allocation_count();
  for (auto _ : state) {
    for (const std::string_view input : corpus) {
      ParseResult url = parse(input);
      benchmark::DoNotOptimize(url);
    }
  }
  report(state, corpus.size(), bench::allocation_count() - before);
}
BENCHMARK(BM_ParseDocumentationUrls);

// The same links through the state machine alone, without the single pass for plain web
// URLs: what that pass saves.
void BM_ParseDocumentationUrlsStateMachineOnly(benchmark::State& state) {
  const auto corpus = bench::documentation_urls();
  const long before = bench::allocation_count();
  for (auto _ : state) {
    for (const std::string_view input : corpus) {
      ParseResult url = detail::parse_with_state_machine(input, nullptr);
      benchmark::DoNotOptimize(url);
    }
  }
  report(state, corpus.size(), bench::allocation_count() - before);
}
BENCHMARK(BM_ParseDocumentationUrlsStateMachineOnly);

void BM_ParseWebCorpus(benchmark::State& state) {
  const auto& corpus = web_corpus();
  std::size_t bytes = 0;
  for (const auto& url : corpus) bytes += url.size();
  const long before = bench::allocation_count();
  for (auto _ : state) {
    for (const std::string& input : corpus) {
      ParseResult url = parse(input);
      benchmark::DoNotOptimize(url);
    }
  }
  report(state, corpus.size(), bench::allocation_count() - before);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_ParseWebCorpus);

void parse_one(benchmark::State& state, const char* input, const char* base_text) {
  std::optional<Url> base;
  if (base_text != nullptr) base = *parse(base_text);
  const long before = bench::allocation_count();
  for (auto _ : state) {
    ParseResult url = parse(input, base ? &*base : nullptr);
    benchmark::DoNotOptimize(url);
  }
  report(state, 1, bench::allocation_count() - before);
}
BENCHMARK_CAPTURE(parse_one, typical_https,
                  "https://www.example.com/path/to/page.html?query=value&x=1#section", nullptr);
BENCHMARK_CAPTURE(parse_one, short_https, "https://tavelmir.app/", nullptr);
BENCHMARK_CAPTURE(parse_one, deep_link,
                  "tavelmir://auth/google?flow="
                  "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef",
                  nullptr);
BENCHMARK_CAPTURE(parse_one, relative_with_dots, "../../img/a.png?v=2",
                  "https://cdn.example.org/static/css/site/main.css");
BENCHMARK_CAPTURE(parse_one, idn_host,
                  "https://b\xC3\xBC"
                  "cher.example/katalog",
                  nullptr);
BENCHMARK_CAPTURE(parse_one, ipv6_host, "http://[2001:db8::7]:8080/index.html", nullptr);

void BM_SchemeAndHost(benchmark::State& state) {
  const Url url = *parse("https://accounts.google.com/o/oauth2/auth?client_id=1");
  for (auto _ : state) {
    benchmark::DoNotOptimize(url.scheme());
    benchmark::DoNotOptimize(url.hostname());
    benchmark::DoNotOptimize(url.has_host());
  }
}
BENCHMARK(BM_SchemeAndHost);

}  // namespace
}  // namespace tavelmir::url

BENCHMARK_MAIN();
