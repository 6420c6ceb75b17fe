#include <windows.h>

#include <string>

#include "main/context_thread.h"
#include "util/handles_win.h"
#include "util/system_error.h"
#include "util/text_win.h"

namespace tavelmir::shell {
namespace {

struct ThreadStart {
  std::function<void()> work;
  std::wstring name;
};

// SetThreadDescription exists from Windows 10 1607 on; older systems keep the thread unnamed.
void name_current_thread(const std::wstring& name) {
  using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  if (kernel == nullptr) return;
  FARPROC found = GetProcAddress(kernel, "SetThreadDescription");
  if (found == nullptr) return;
  auto set_description =
      reinterpret_cast<SetThreadDescriptionFn>(reinterpret_cast<void (*)()>(found));
  (void)set_description(GetCurrentThread(), name.c_str());
}

DWORD WINAPI thread_main(LPVOID argument) {
  auto* start = static_cast<ThreadStart*>(argument);
  name_current_thread(start->name);
  start->work();
  return 0;
}

}  // namespace

Status run_on_thread_with_stack(std::size_t stack_bytes, std::string_view name,
                                std::function<void()> work) {
  ThreadStart start{std::move(work), util::to_utf16(name)};
  // The size is the stack's reservation, not merely its first commit.
  const util::UniqueHandle thread(CreateThread(nullptr, stack_bytes, thread_main, &start,
                                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
  if (!thread) return fail(util::system_error(GetLastError()));
  // An unbounded wait on a handle of our own cannot fail.
  (void)WaitForSingleObject(thread.get(), INFINITE);
  return {};
}

}  // namespace tavelmir::shell
