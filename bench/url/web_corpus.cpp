#include "web_corpus.h"

#include <array>
#include <random>
#include <string_view>

namespace tavelmir::url::bench {
namespace {

constexpr std::array<std::string_view, 12> kSubdomains = {
    "www", "api", "cdn", "m", "static", "accounts", "mail", "docs", "img", "news", "shop", "app"};
constexpr std::array<std::string_view, 16> kNames = {
    "example",    "tavelmir", "wikipedia",     "github", "youtube", "nytimes",
    "bbc",        "amazon",   "stackoverflow", "reddit", "google",  "mozilla",
    "cloudflare", "apple",    "medium",        "spiegel"};
constexpr std::array<std::string_view, 8> kTlds = {"com",   "org", "net", "de",
                                                   "co.uk", "io",  "app", "fr"};
constexpr std::array<std::string_view, 4> kIdnHosts = {
    "b\xC3\xBC"
    "cher.de",
    "m\xC3\xBCnchen.example", "\xE4\xBE\x8B\xE3\x81\x88.jp", "caf\xC3\xA9.fr"};
constexpr std::array<std::string_view, 20> kWords = {
    "wiki",      "Main_Page", "articles",   "2024",     "05",       "story", "index.html",
    "assets",    "js",        "app.min.js", "images",   "logo.png", "watch", "search",
    "questions", "12345678",  "user",       "settings", "en-US",    "docs"};
constexpr std::array<std::string_view, 10> kKeys = {
    "q", "id", "utm_source", "utm_medium", "utm_campaign", "ref", "page", "lang", "session", "v"};

}  // namespace

std::vector<std::string> make_web_corpus(std::size_t count, unsigned seed) {
  std::mt19937 rng(seed);
  auto chance = [&rng](int percent) {
    return std::uniform_int_distribution<int>(0, 99)(rng) < percent;
  };
  auto pick = [&rng](const auto& list) {
    return list[std::uniform_int_distribution<std::size_t>(0, list.size() - 1)(rng)];
  };
  auto number = [&rng](unsigned limit) {
    return std::uniform_int_distribution<unsigned>(0, limit)(rng);
  };
  std::vector<std::string> corpus;
  corpus.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::string url = chance(85) ? "https://" : "http://";
    if (chance(2)) {
      url += pick(kIdnHosts);
    } else {
      if (chance(70)) {
        url += pick(kSubdomains);
        url += '.';
      }
      url += pick(kNames);
      url += '.';
      url += pick(kTlds);
    }
    if (chance(3)) url += ":" + std::to_string(1024 + number(60000));
    for (unsigned segments = number(5); segments > 0; --segments) {
      url += '/';
      url += pick(kWords);
      if (chance(3)) url += "%20x";
    }
    if (chance(30)) url += '/';
    if (chance(45)) {
      url += '?';
      for (unsigned pairs = 1 + number(4); pairs > 0; --pairs) {
        url += pick(kKeys);
        url += '=';
        url += std::to_string(number(1u << 30));
        if (pairs > 1) url += '&';
      }
    }
    if (chance(10)) {
      url += '#';
      url += pick(kWords);
    }
    if (chance(5)) {
      for (std::size_t k = 0; k < 12 && k < url.size(); ++k) {
        if (url[k] >= 'a' && url[k] <= 'z') url[k] = static_cast<char>(url[k] - 32);
      }
    }
    corpus.push_back(std::move(url));
  }
  return corpus;
}

}  // namespace tavelmir::url::bench
