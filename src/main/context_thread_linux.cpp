#include <pthread.h>

#include <string>

#include "main/context_thread.h"
#include "util/system_error.h"

namespace tavelmir::shell {
namespace {

struct ThreadStart {
  std::function<void()> work;
  std::string name;
};

void* thread_main(void* argument) {
  auto* start = static_cast<ThreadStart*>(argument);
  // Linux keeps at most 15 characters of a thread name; a longer one is simply not set.
  (void)pthread_setname_np(pthread_self(), start->name.c_str());
  start->work();
  return nullptr;
}

}  // namespace

Status run_on_thread_with_stack(std::size_t stack_bytes, std::string_view name,
                                std::function<void()> work) {
  ThreadStart start{std::move(work), std::string(name)};
  pthread_attr_t attributes;
  if (int error = pthread_attr_init(&attributes); error != 0)
    return fail(util::system_error(error));
  int error = pthread_attr_setstacksize(&attributes, stack_bytes);
  pthread_t thread{};
  if (error == 0) error = pthread_create(&thread, &attributes, thread_main, &start);
  pthread_attr_destroy(&attributes);
  if (error != 0) return fail(util::system_error(error));
  // Joining a thread of our own that nobody else joins cannot fail.
  (void)pthread_join(thread, nullptr);
  return {};
}

}  // namespace tavelmir::shell
