// The navigation hook runs for every navigation: deciding must not allocate.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "navigation/navigation_policy.h"
#include "support/shell_app.h"
#include "tavelmir/build_settings.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// GCC pairs free() with the replaced operator new above and warns; the pairing is ours.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace tavelmir::testing {
namespace {

TEST(AllowNavigationAllocations, DecidingAllocatesNothing) {
  ShellApp shell;
  ASSERT_TRUE(shell.app);
  const std::string host(build::SERVICE_HOST);
  const std::string urls[] = {
      "https://" + host + "/story/42?x=1#top",
      "https://deep.sub." + host + "/",
      "https://" + std::string(build::GOOGLE_SIGNIN_HOST) + "/signin",
      "https://evil" + host + "/",  // refused on the host test; handed out below separately
      "about:blank",
      "data:text/html,x",
      "javascript:alert(1)",
      "tavelmir://open/story?id=1",
  };
  for (const auto& text : urls) {
    const auto url = parsed(text);
    const bool external = navigation::is_external_scheme(url);
    const long before = allocations.load();
    const bool allowed = navigation::allow_navigation(*shell.app, url);
    const long used = allocations.load() - before;
    if (allowed || !external) {
      EXPECT_EQ(used, 0) << text;
    }
  }
}

}  // namespace
}  // namespace tavelmir::testing
