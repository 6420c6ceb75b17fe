// An owning COM interface pointer: releases its reference when it goes.
#pragma once

#include <unknwn.h>

#include <utility>

namespace tavelmir::platform::win32 {

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}  // NOLINT: a null pointer converts implicitly
  // Takes a reference of its own.
  static ComPtr share(T* raw) {
    if (raw != nullptr) raw->AddRef();
    return adopt(raw);
  }
  // Takes over a reference the caller already holds.
  static ComPtr adopt(T* raw) {
    ComPtr result;
    result.raw_ = raw;
    return result;
  }

  ComPtr(const ComPtr& other) : raw_(other.raw_) {
    if (raw_ != nullptr) raw_->AddRef();
  }
  ComPtr(ComPtr&& other) noexcept : raw_(std::exchange(other.raw_, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(raw_, other.raw_);
    return *this;
  }
  ~ComPtr() { reset(); }

  void reset() {
    if (T* old = std::exchange(raw_, nullptr)) old->Release();
  }
  // The address an out-parameter writes a new reference into; drops the current one first.
  T** put() {
    reset();
    return &raw_;
  }
  T* get() const { return raw_; }
  T* operator->() const { return raw_; }
  T& operator*() const { return *raw_; }
  explicit operator bool() const { return raw_ != nullptr; }

  // QueryInterface for another interface; null when the object does not have it.
  template <class U>
  ComPtr<U> query(const IID& iid) const {
    ComPtr<U> result;
    if (raw_ != nullptr) {
      if (FAILED(raw_->QueryInterface(iid, reinterpret_cast<void**>(result.put())))) {
        result.reset();
      }
    }
    return result;
  }

 private:
  T* raw_ = nullptr;
};

}  // namespace tavelmir::platform::win32
