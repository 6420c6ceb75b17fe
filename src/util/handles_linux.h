// Scoped owners for what Linux code must give back: file descriptors, GLib reference
// counts, GErrors and memory from GLib's allocator. Each owner releases what it holds exactly
// once, when it goes out of scope, so no code path can leak or double-free it.
#pragma once

#include <glib-object.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace tavelmir::util {

// One open file descriptor, closed with its owner; -1 when empty.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() { reset(); }
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Gives the descriptor up without closing it.
  int release() { return std::exchange(fd_, -1); }
  // Closes the descriptor held so far and takes fd instead.
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// One counted reference to a GLib object; Count names the type's ref and unref calls.
template <class T, class Count>
class CountedRef {
 public:
  CountedRef() = default;
  // Takes over a reference the caller already owns (a "transfer full" return value).
  static CountedRef adopt(T* object) { return CountedRef(object); }
  // Adds a reference of its own (for a "transfer none" value).
  static CountedRef retain(T* object) {
    if (object != nullptr) Count::ref(object);
    return CountedRef(object);
  }

  CountedRef(const CountedRef& other) : object_(other.object_) {
    if (object_ != nullptr) Count::ref(object_);
  }
  CountedRef(CountedRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  CountedRef& operator=(CountedRef other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~CountedRef() {
    if (object_ != nullptr) Count::unref(object_);
  }

  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  explicit CountedRef(T* object) : object_(object) {}
  T* object_ = nullptr;
};

struct GObjectCount {
  static void ref(gpointer object) { g_object_ref(object); }
  static void unref(gpointer object) { g_object_unref(object); }
};
struct GMainLoopCount {
  static void ref(GMainLoop* loop) { g_main_loop_ref(loop); }
  static void unref(GMainLoop* loop) { g_main_loop_unref(loop); }
};
struct GMainContextCount {
  static void ref(GMainContext* context) { g_main_context_ref(context); }
  static void unref(GMainContext* context) { g_main_context_unref(context); }
};
struct GSourceCount {
  static void ref(GSource* source) { g_source_ref(source); }
  static void unref(GSource* source) { g_source_unref(source); }
};

// Any GObject: GTK widgets, WebKit objects, GIO streams, pixbufs.
template <class T>
using GObjectRef = CountedRef<T, GObjectCount>;
using GMainLoopRef = CountedRef<GMainLoop, GMainLoopCount>;
using GMainContextRef = CountedRef<GMainContext, GMainContextCount>;
using GSourceRef = CountedRef<GSource, GSourceCount>;

// A deleter that calls a library's own free function, for types with a single owner:
// std::unique_ptr<WebKitNetworkProxySettings, FreeWith<webkit_network_proxy_settings_free>>.
template <auto free_function>
struct FreeWith {
  template <class T>
  void operator()(T* value) const {
    free_function(value);
  }
};

// Memory GLib hands over to be released with g_free.
template <class T>
using GMemory = std::unique_ptr<T, FreeWith<g_free>>;
// A string GLib hands over to be released with g_free.
using GText = GMemory<gchar>;

// The GError a GLib call reports through its GError** argument, or one made here.
class GErrorOwner {
 public:
  GErrorOwner() = default;
  explicit GErrorOwner(GError* error) : error_(error) {}
  ~GErrorOwner() { clear(); }
  GErrorOwner(GErrorOwner&& other) noexcept : error_(std::exchange(other.error_, nullptr)) {}
  GErrorOwner& operator=(GErrorOwner&& other) noexcept {
    std::swap(error_, other.error_);
    return *this;
  }
  GErrorOwner(const GErrorOwner&) = delete;
  GErrorOwner& operator=(const GErrorOwner&) = delete;

  // The argument for a GLib call; an error held from an earlier call is released first,
  // since GLib refuses to overwrite one.
  GError** out() {
    clear();
    return &error_;
  }
  GError* get() const { return error_; }
  explicit operator bool() const { return error_ != nullptr; }
  // The error's message, or the fallback when the call reported none.
  std::string message(std::string_view fallback = "unknown error") const {
    return std::string(error_ != nullptr && error_->message != nullptr ? error_->message
                                                                       : fallback);
  }

 private:
  void clear() {
    if (error_ != nullptr) g_error_free(std::exchange(error_, nullptr));
  }
  GError* error_ = nullptr;
};

}  // namespace tavelmir::util
