// IUnknown for the COM objects the program makes itself (handlers, options, sinks): the
// reference count, safe across threads, and QueryInterface for IUnknown and the interfaces
// `Derived::implements(iid)` accepts, each answered with `Interface`. An object starts
// with one reference, which its maker adopts (ComPtr<I>::adopt), and is deleted as
// `Derived` with its last.
#pragma once

#include <unknwn.h>

#include <atomic>

namespace tavelmir::platform::win32 {

template <class Derived, class Interface>
class ComObject : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || static_cast<const Derived*>(this)->implements(iid)) {
      *out = static_cast<Interface*>(this);
      this->AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete static_cast<Derived*>(this);
    return left;
  }

 protected:
  ComObject() = default;
  ~ComObject() = default;

 private:
  std::atomic<ULONG> references_{1};
};

}  // namespace tavelmir::platform::win32
