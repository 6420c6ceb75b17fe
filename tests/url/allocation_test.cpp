// Reading the scheme and host of a parsed URL must not allocate: the navigation hook
// runs on every navigation. This binary replaces the global operator new with a
// counting one.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "url/url.h"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace tavelmir::url {
namespace {

TEST(Allocation, SchemeAndHostGettersAllocateNothing) {
  const std::string inputs[] = {
      "https://accounts.google.com/o/oauth2/auth?client_id=x&redirect_uri=y",
      "https://a-rather-long-subdomain.of.the.service.tavelmir.app:8443/path/to/page?q=1#f",
      "tavelmir://auth/google?flow=0123456789abcdef0123456789abcdef0123456789abcdef01234567",
      "mailto:someone@example.com",
      "about:blank",
      "http://[2001:db8::1]/"};
  for (const std::string& input : inputs) {
    const ParseResult url = parse(input);
    ASSERT_TRUE(url) << input;
    const long before = g_allocations.load();
    std::size_t total = 0;
    for (int i = 0; i < 1000; ++i) {
      total += url->scheme().size() + url->hostname().size() + (url->has_host() ? 1 : 0);
      total += url->host().size() + url->protocol().size() + (url->port() ? 1 : 0);
    }
    EXPECT_EQ(g_allocations.load() - before, 0) << input;
    EXPECT_GT(total, 0u);
  }
}

TEST(Allocation, TheCounterSeesAllocations) {
  const long before = g_allocations.load();
  const ParseResult url = parse("https://example.com/a-path-longer-than-the-small-string-buffer");
  ASSERT_TRUE(url);
  EXPECT_GT(g_allocations.load() - before, 0);
}

}  // namespace
}  // namespace tavelmir::url
