// The loader of the GTK back end's module: what it does before the module is loaded, how it
// hands over to the loaded back end, and how it fails without crashing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/gtk/backend_module.h"
#include "platform/gtk/module_backend.h"

namespace tavelmir::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// A module built for this test: its entry gives the in-memory back end.
constexpr const char* TEST_ENTRY = "tavelmir_test_backend";

platform::gtk::ModuleBackend test_module_backend() {
  return platform::gtk::ModuleBackend(TAVELMIR_TEST_BACKEND_MODULE, TEST_ENTRY);
}

TEST(ModuleBackend, FailsToStartWithAMessageNamingWhatIsWrong) {
  struct Case {
    const char* what;
    std::string path;
    std::string entry;
    std::string message_part;
  };
  const std::vector<Case> cases = {
      {"no module file", "/nonexistent/libtavelmir-gtk-backend.so",
       platform::gtk::BACKEND_MODULE_ENTRY, "/nonexistent/libtavelmir-gtk-backend.so"},
      {"not a module", TAVELMIR_NOT_A_MODULE, platform::gtk::BACKEND_MODULE_ENTRY,
       TAVELMIR_NOT_A_MODULE},
      {"a module without the entry", TAVELMIR_TEST_BACKEND_MODULE, "tavelmir_gtk_backend_v0",
       "has no tavelmir_gtk_backend_v0"},
      {"no program path", "", platform::gtk::BACKEND_MODULE_ENTRY, "program's own path"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::gtk::ModuleBackend backend(c.path, c.entry);
    const auto started = backend.init(config::AppContext{});
    ASSERT_FALSE(started);
    EXPECT_THAT(started.error().message, StartsWith("cannot load the GTK back end: "));
    EXPECT_THAT(started.error().message, HasSubstr(c.message_part));
    // Nothing was loaded: nothing runs, and nothing is pretended.
    EXPECT_EQ(backend.run([] {}), 1);
    EXPECT_FALSE(backend.monitors());
  }
}

TEST(ModuleBackend, TasksPostedBeforeInitRunInOrderOnceTheLoadedBackEndRuns) {
  auto backend = test_module_backend();
  std::vector<int> ran;
  backend.post([&ran] { ran.push_back(1); });
  std::thread other([&] { backend.post([&ran] { ran.push_back(2); }); });
  other.join();
  EXPECT_THAT(ran, IsEmpty());

  ASSERT_TRUE(backend.init(config::AppContext{}));
  backend.post([&] {
    ran.push_back(3);
    backend.quit(7);
  });
  bool ready = false;
  EXPECT_EQ(backend.run([&ready] { ready = true; }), 7);

  EXPECT_TRUE(ready);
  EXPECT_THAT(ran, ElementsAre(1, 2, 3));
}

TEST(ModuleBackend, AQuitBeforeInitEndsTheLoopOnceItRuns) {
  auto backend = test_module_backend();
  backend.quit(5);
  backend.quit(6);  // the first status stands, as for a loop that is running
  ASSERT_TRUE(backend.init(config::AppContext{}));
  EXPECT_EQ(backend.run([] {}), 5);
}

TEST(ModuleBackend, BeforeInitTheCreatingThreadIsTheLoopThreadAndNoWindowCanBeMade) {
  auto backend = test_module_backend();
  EXPECT_TRUE(backend.is_loop_thread());
  bool other_is_loop = true;
  std::thread other([&] { other_is_loop = backend.is_loop_thread(); });
  other.join();
  EXPECT_FALSE(other_is_loop);

  const auto window = backend.create_window(config::WindowDeclaration{}, config::AppContext{},
                                            platform::NativeWindowCallbacks{});
  ASSERT_FALSE(window);
  EXPECT_EQ(window.error().message, "the GTK back end is not initialised");
}

// The real module as the program loads it: it loads, its entry is found, and its back end's
// own failure (no display in this test's environment) comes back as a value.
TEST(ModuleBackend, TheBuiltGtkModuleLoadsAndReportsThatNoDisplayCanBeOpened) {
  platform::gtk::ModuleBackend backend(TAVELMIR_GTK_BACKEND_MODULE,
                                       platform::gtk::BACKEND_MODULE_ENTRY);
  const auto started = backend.init(config::AppContext{});
  ASSERT_FALSE(started);
  EXPECT_THAT(started.error().message, StartsWith("cannot open display"));
}

}  // namespace
}  // namespace tavelmir::testing
