#include <windows.h>

#include <string>

#include "main/context_thread.h"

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

std::string describe(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  std::string utf8;
  if (length > 0) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0,
                                          nullptr, nullptr);
    utf8.resize(static_cast<std::size_t>(bytes));
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), utf8.data(), bytes, nullptr,
                        nullptr);
  }
  if (text != nullptr) LocalFree(text);
  while (!utf8.empty() && (utf8.back() == '\n' || utf8.back() == '\r' || utf8.back() == ' ')) {
    utf8.pop_back();
  }
  return utf8 + (utf8.empty() ? "" : " ") + "(os error " + std::to_string(error) + ")";
}

}  // namespace

Status run_on_thread_with_stack(std::size_t stack_bytes, std::string_view name,
                                std::function<void()> work) {
  ThreadStart start{std::move(work), std::wstring(name.begin(), name.end())};
  // The size is the stack's reservation, not merely its first commit.
  HANDLE thread = CreateThread(nullptr, stack_bytes, thread_main, &start,
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) return fail(describe(GetLastError()));
  // An unbounded wait on a handle of our own cannot fail.
  (void)WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return {};
}

}  // namespace tavelmir::shell
