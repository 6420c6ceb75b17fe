// What the window-state facility remembers about each window: the tracked aspects, one
// geometry record per window label, and the cache that holds the records of this run.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "util/result.h"
#include "util/thread_checker.h"

namespace tavelmir::services {

inline constexpr std::uint32_t TRACK_SIZE = 1;          // inner width and height
inline constexpr std::uint32_t TRACK_POSITION = 2;      // outer top-left corner
inline constexpr std::uint32_t TRACK_MAXIMIZED = 4;     // maximised or not
inline constexpr std::uint32_t TRACK_VISIBLE = 8;       // shown or hidden
inline constexpr std::uint32_t TRACK_DECORATIONS = 16;  // frame shown or not
inline constexpr std::uint32_t TRACK_FULLSCREEN = 32;   // full screen or not

// A set of the six aspects above. Only the low six bits may be set.
class GeometryAspects {
 public:
  // Fails for a value with a bit at or above 64.
  static Result<GeometryAspects> from_bits(std::uint32_t bits) {
    if ((bits & ~ALL_BITS) != 0) {
      return fail("invalid window-state aspects " + std::to_string(bits));
    }
    return GeometryAspects(bits);
  }
  // Size, position and maximised state: what the shell tracks.
  static constexpr GeometryAspects shell_default() {
    return GeometryAspects(TRACK_SIZE | TRACK_POSITION | TRACK_MAXIMIZED);
  }

  constexpr std::uint32_t bits() const { return bits_; }
  constexpr bool has(std::uint32_t flag) const { return (bits_ & flag) != 0; }
  friend constexpr bool operator==(GeometryAspects, GeometryAspects) = default;

 private:
  static constexpr std::uint32_t ALL_BITS = 63;
  constexpr explicit GeometryAspects(std::uint32_t bits) : bits_(bits) {}
  std::uint32_t bits_;
};

// One window's remembered geometry, in physical pixels. A default-constructed record is
// the default record, which counts as no saved state at all.
struct GeometryRecord {
  std::uint32_t width = 0;   // inner
  std::uint32_t height = 0;  // inner
  std::int32_t x = 0;        // outer left edge, virtual-screen coordinates
  std::int32_t y = 0;        // outer top edge
  std::int32_t prev_x = 0;   // x before the last recorded move
  std::int32_t prev_y = 0;
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;

  bool is_default() const { return *this == GeometryRecord{}; }
  friend bool operator==(const GeometryRecord&, const GeometryRecord&) = default;
};

// Records by window label. Ordered, so that the file lists labels in a stable order.
using GeometryMap = std::map<std::string, GeometryRecord, std::less<>>;

// The records of this run behind one mutex: those read from the file (also of labels never
// opened in this run) and those of the windows created since.
class GeometryCache {
 public:
  explicit GeometryCache(GeometryMap records = {}) : records_(std::move(records)) {}

  // Runs `work` on the records with the lock held and returns what it returns.
  template <class Work>
  decltype(auto) with_records(Work&& work) {
    std::lock_guard lock(mutex_);
    return std::forward<Work>(work)(records_);
  }

  GeometryMap snapshot() {
    std::lock_guard lock(mutex_);
    return records_;
  }

 private:
  std::mutex mutex_;
  GeometryMap records_;
};

// Marks the time during which a restore changes a window, so that the move and resize
// events it causes are not taken for the user's. Restores and window events both run on the
// event-loop thread, and a back end may deliver those events inside the restore's own
// requests (Win32 does, inside SetWindowPos). A plain flag of that thread serves here: the
// events are skipped while it is up, never waited for. Reports a back end delivers after the
// restore has returned (X11, Wine) are told from the user's moves by what they report (see
// MaximisedPlaces).
class RestoreGuard {
 public:
  class Scope {
   public:
    explicit Scope(RestoreGuard& guard) : guard_(guard) { ++guard_.depth_; }
    ~Scope() { --guard_.depth_; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    RestoreGuard& guard_;
  };

  [[nodiscard]] Scope hold() {
    thread_.check("the window-state restore guard");
    return Scope(*this);
  }
  bool held() const {
    thread_.check("the window-state restore guard");
    return depth_ > 0;
  }

 private:
  int depth_ = 0;  // a plain counter: the thread check above is what keeps it one thread's
  util::ThreadChecker thread_;
};

// The windows whose recorded place (x, y) was taken while they were maximised: where the
// maximised window sits, not a place of the window's own, which prev_x / prev_y then hold.
// A maximised window's report of exactly that place from before is then no move of the
// user's but a late report of the move that came before the maximising: a restore's, which
// puts a maximised window there first, or the user's, delivered by a display server (X11,
// Wine's X11 driver) once the window is already maximised, however long after the restore
// guard is down. Event-loop thread only.
class MaximisedPlaces {
 public:
  void set(std::string_view label, bool maximised) {
    thread_.check("the maximised places");
    if (!maximised) {
      if (auto found = labels_.find(label); found != labels_.end()) labels_.erase(found);
    } else if (!labels_.contains(label)) {
      labels_.emplace(label);
    }
  }
  bool contains(std::string_view label) const {
    thread_.check("the maximised places");
    return labels_.contains(label);
  }

 private:
  std::set<std::string, std::less<>> labels_;
  util::ThreadChecker thread_;
};

}  // namespace tavelmir::services
