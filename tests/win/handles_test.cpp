#include <gtest/gtest.h>

#include <thread>
#include <utility>

#include "util/handles_win.h"

namespace tavelmir::util {
namespace {

// Whether a kernel handle still refers to an open object of this process.
bool is_open(HANDLE handle) {
  DWORD flags = 0;
  return GetHandleInformation(handle, &flags) != FALSE;
}

HANDLE new_event() { return CreateEventW(nullptr, TRUE, FALSE, nullptr); }

TEST(ScopedHandles, CloseWhatTheyOwnWhenTheyGo) {
  HANDLE raw = new_event();
  ASSERT_NE(raw, nullptr);
  {
    const UniqueHandle owner(raw);
    EXPECT_TRUE(owner);
    EXPECT_TRUE(is_open(raw));
  }
  EXPECT_FALSE(is_open(raw));
}

TEST(ScopedHandles, HandOwnershipOnWhenMovedAndCloseTheOldOneWhenReplaced) {
  HANDLE first = new_event();
  HANDLE second = new_event();
  UniqueHandle a(first);
  UniqueHandle b(std::move(a));
  EXPECT_FALSE(a);  // a moved-from owner is empty
  EXPECT_EQ(b.get(), first);
  EXPECT_TRUE(is_open(first));

  b = UniqueHandle(second);
  EXPECT_FALSE(is_open(first));
  EXPECT_TRUE(is_open(second));

  b.reset();
  EXPECT_FALSE(b);
  EXPECT_FALSE(is_open(second));
}

TEST(ScopedHandles, ReleaseLetsGoWithoutClosing) {
  HANDLE raw = new_event();
  {
    UniqueHandle owner(raw);
    EXPECT_EQ(owner.release(), raw);
    EXPECT_FALSE(owner);
  }
  EXPECT_TRUE(is_open(raw));
  CloseHandle(raw);
}

TEST(ScopedHandles, PutClosesTheCurrentResourceBeforeAnOutParameterWritesANewOne) {
  HANDLE before = new_event();
  UniqueHandle owner(before);
  HANDLE* out = owner.put();
  EXPECT_FALSE(is_open(before));
  EXPECT_EQ(*out, nullptr);
  *out = new_event();
  EXPECT_TRUE(is_open(owner.get()));
}

TEST(ScopedHandles, AFileHandleIsEmptyWhenInvalidNotWhenNull) {
  // INVALID_HANDLE_VALUE is also the current process's pseudo-handle: it must never be closed.
  EXPECT_FALSE(UniqueFile());
  EXPECT_FALSE(UniqueFile(INVALID_HANDLE_VALUE));
  EXPECT_EQ(UniqueFile().get(), INVALID_HANDLE_VALUE);
}

TEST(ScopedHandles, ARegistryKeyIsClosed) {
  HKEY raw = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &raw), ERROR_SUCCESS);
  { const UniqueKey key(raw); }
  EXPECT_EQ(RegQueryInfoKeyW(raw, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr),
            ERROR_INVALID_HANDLE);
}

TEST(ScopedHandles, AWindowIsDestroyed) {
  HWND raw = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(raw, nullptr);
  { const UniqueWindow window(raw); }
  EXPECT_FALSE(IsWindow(raw));
}

TEST(ScopedHandles, AGdiObjectIsDeleted) {
  HBRUSH raw = CreateSolidBrush(RGB(13, 14, 22));
  ASSERT_NE(raw, nullptr);
  { const UniqueGdiObject<HBRUSH> brush(raw); }
  EXPECT_EQ(GetObjectType(raw), 0u);
}

TEST(ScopedHandles, LocalMemoryIsFreed) {
  // A movable block, so that its handle stays recognisable after it is freed.
  HLOCAL raw = LocalAlloc(LMEM_MOVEABLE, 64);
  ASSERT_NE(raw, nullptr);
  EXPECT_NE(LocalFlags(raw), static_cast<UINT>(LMEM_INVALID_HANDLE));
  { const LocalMemory<void> memory(raw); }
  EXPECT_EQ(LocalFlags(raw), static_cast<UINT>(LMEM_INVALID_HANDLE));
}

// COM's state on a thread: initialising it for another concurrency model fails with
// RPC_E_CHANGED_MODE exactly while the thread is still initialised for the first.
TEST(ScopedHandles, ComInitializationIsUndoneOnlyWhenItSucceeded) {
  std::thread([] {
    {
      const ComInitialization com(COINIT_APARTMENTTHREADED);
      EXPECT_EQ(com.result(), S_OK);
      EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    }
    // Undone: the thread may now join the multithreaded apartment.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    {
      const ComInitialization refused(COINIT_APARTMENTTHREADED);
      EXPECT_EQ(refused.result(), RPC_E_CHANGED_MODE);
    }
    // The refused one undid nothing: the thread is still in the multithreaded apartment.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), RPC_E_CHANGED_MODE);
    CoUninitialize();
  }).join();
}

}  // namespace
}  // namespace tavelmir::util
