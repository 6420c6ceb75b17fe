// Scoped owners of what Win32 code must give back by hand: kernel handles, registry keys,
// windows, icons, GDI objects, loaded modules, memory the system allocated for us, the
// screen's device context and a thread's COM initialisation.
// Each frees its resource exactly once, when it goes or is reset; none can be copied.
#pragma once

#include <windows.h>
// The shell's headers after windows.h.
#include <objbase.h>
#include <shlobj.h>

#include <utility>

namespace tavelmir::util {

// Owns one resource described by `Traits`: its type (Handle), the value that means "none"
// (empty()) and how it is given back (close()).
template <class Traits>
class Scoped {
 public:
  using Handle = typename Traits::Handle;

  Scoped() = default;
  explicit Scoped(Handle handle) : handle_(handle) {}
  ~Scoped() { reset(); }
  Scoped(const Scoped&) = delete;
  Scoped& operator=(const Scoped&) = delete;
  Scoped(Scoped&& other) noexcept : handle_(other.release()) {}
  Scoped& operator=(Scoped&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }

  Handle get() const { return handle_; }
  explicit operator bool() const { return handle_ != Traits::empty(); }

  // Gives back the current resource and owns `handle` instead.
  void reset(Handle handle = Traits::empty()) {
    const Handle old = std::exchange(handle_, handle);
    if (old != Traits::empty()) Traits::close(old);
  }
  // Lets go of the resource without giving it back; the caller owns it now.
  [[nodiscard]] Handle release() { return std::exchange(handle_, Traits::empty()); }
  // The address an out-parameter writes a new resource into; gives back the current one first.
  Handle* put() {
    reset();
    return &handle_;
  }

 private:
  Handle handle_ = Traits::empty();
};

namespace handle_traits {

template <class T, class Free>
struct NullIsEmpty {
  using Handle = T;
  static Handle empty() { return nullptr; }
  static void close(Handle handle) { Free{}(handle); }
};

struct CloseKernelHandle {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
// CreateFileW and a few others report failure as INVALID_HANDLE_VALUE, not null.
struct File {
  using Handle = HANDLE;
  static Handle empty() { return INVALID_HANDLE_VALUE; }
  static void close(Handle handle) { CloseHandle(handle); }
};
struct CloseKey {
  void operator()(HKEY key) const { RegCloseKey(key); }
};
struct DestroyOwnWindow {
  void operator()(HWND window) const { DestroyWindow(window); }
};
struct DestroyOwnIcon {
  void operator()(HICON icon) const { DestroyIcon(icon); }
};
struct DeleteGdiObject {
  void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
struct FreeModule {
  void operator()(HMODULE module) const { FreeLibrary(module); }
};
struct FreeLocal {
  void operator()(void* memory) const { LocalFree(memory); }
};
struct FreeCoTaskMemory {
  void operator()(void* memory) const { CoTaskMemFree(memory); }
};
struct FreeItemIdList {
  void operator()(PIDLIST_ABSOLUTE list) const { ILFree(list); }
};

}  // namespace handle_traits

// A kernel object (thread, process, mutex, event, ...) whose failure value is null.
using UniqueHandle = Scoped<handle_traits::NullIsEmpty<HANDLE, handle_traits::CloseKernelHandle>>;
// A file handle, whose failure value is INVALID_HANDLE_VALUE.
using UniqueFile = Scoped<handle_traits::File>;
// A registry key we opened or created (never a predefined root such as HKEY_CURRENT_USER).
using UniqueKey = Scoped<handle_traits::NullIsEmpty<HKEY, handle_traits::CloseKey>>;
// A window we created and destroy ourselves.
using UniqueWindow = Scoped<handle_traits::NullIsEmpty<HWND, handle_traits::DestroyOwnWindow>>;
// An icon we created (not one loaded as a shared resource).
using UniqueIcon = Scoped<handle_traits::NullIsEmpty<HICON, handle_traits::DestroyOwnIcon>>;
// A brush, bitmap or other GDI object we created.
template <class T>
using UniqueGdiObject = Scoped<handle_traits::NullIsEmpty<T, handle_traits::DeleteGdiObject>>;
// A module loaded with LoadLibraryW.
using UniqueModule = Scoped<handle_traits::NullIsEmpty<HMODULE, handle_traits::FreeModule>>;
// Memory the system allocated for us with LocalAlloc (FormatMessageW, CommandLineToArgvW).
template <class T>
using LocalMemory = Scoped<handle_traits::NullIsEmpty<T*, handle_traits::FreeLocal>>;
// Memory handed out with CoTaskMemAlloc (known folder paths, WebView2 strings).
template <class T>
using CoTaskMemory = Scoped<handle_traits::NullIsEmpty<T*, handle_traits::FreeCoTaskMemory>>;
// A shell item ID list (ILCreateFromPathW).
using UniqueItemIdList =
    Scoped<handle_traits::NullIsEmpty<PIDLIST_ABSOLUTE, handle_traits::FreeItemIdList>>;

// COM initialised on the calling thread while this lives; it must go on the same thread.
class ComInitialization {
 public:
  explicit ComInitialization(DWORD concurrency_model)
      : result_(CoInitializeEx(nullptr, concurrency_model)) {}
  ~ComInitialization() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComInitialization(const ComInitialization&) = delete;
  ComInitialization& operator=(const ComInitialization&) = delete;
  // S_OK or S_FALSE (already initialised alike) when COM is usable.
  HRESULT result() const { return result_; }

 private:
  HRESULT result_;
};

// The screen's device context, released when this goes.
class ScreenDc {
 public:
  ScreenDc() : dc_(GetDC(nullptr)) {}
  ~ScreenDc() {
    if (dc_ != nullptr) ReleaseDC(nullptr, dc_);
  }
  ScreenDc(const ScreenDc&) = delete;
  ScreenDc& operator=(const ScreenDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
};

}  // namespace tavelmir::util
