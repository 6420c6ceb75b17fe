#include "services/window_state_tracking.h"

#include <array>
#include <cstdint>
#include <variant>

namespace tavelmir::services {
namespace {

bool lies_on(std::int64_t x, std::int64_t y, const platform::Monitor& monitor) {
  const std::int64_t left = monitor.left;
  const std::int64_t top = monitor.top;
  return left <= x && x < left + monitor.width && top <= y && y < top + monitor.height;
}

// Applies a saved record to the window (the restore's main branch).
Status apply_record(const platform::Window& window, GeometryAspects aspects,
                    const GeometryRecord& record) {
  if (aspects.has(TRACK_POSITION)) {
    auto monitors = window.available_monitors();
    if (!monitors) return std::unexpected(std::move(monitors.error()));
    // Set once, however many monitors the rectangle touches; otherwise the system's place
    // is kept.
    if (touches_a_monitor(record, *monitors)) {
      const platform::PhysicalPosition position =
          record.maximized ? platform::PhysicalPosition{record.prev_x, record.prev_y}
                           : platform::PhysicalPosition{record.x, record.y};
      if (auto moved = window.set_position(position); !moved) return moved;
    }
  }
  if (aspects.has(TRACK_SIZE)) {
    if (auto sized = window.set_size({record.width, record.height}); !sized) return sized;
  }
  if (aspects.has(TRACK_MAXIMIZED) && record.maximized) {
    if (auto maximized = window.maximize(); !maximized) return maximized;
  }
  // The window shell has no request for the frame or for full screen, so those two aspects
  // are neither applied nor read; a record keeps the values it has for them.
  if (aspects.has(TRACK_VISIBLE) && record.visible) {
    if (auto shown = window.show(); !shown) return shown;
    if (auto focused = window.set_focus(); !focused) return focused;
  }
  return {};
}

// The record of a window that has none yet: the live window's state.
Result<GeometryRecord> record_of_live_window(const platform::Window& window,
                                             GeometryAspects aspects) {
  GeometryRecord record;
  if (aspects.has(TRACK_SIZE)) {
    auto size = window.inner_size();
    if (!size) return std::unexpected(std::move(size.error()));
    record.width = size->width;
    record.height = size->height;
  }
  if (aspects.has(TRACK_POSITION)) {
    auto position = window.outer_position();
    if (!position) return std::unexpected(std::move(position.error()));
    record.x = position->x;
    record.y = position->y;
  }
  if (aspects.has(TRACK_MAXIMIZED)) {
    auto maximized = window.is_maximized();
    if (!maximized) return std::unexpected(std::move(maximized.error()));
    record.maximized = *maximized;
  }
  if (aspects.has(TRACK_VISIBLE)) {
    auto visible = window.is_visible();
    if (!visible) return std::unexpected(std::move(visible.error()));
    record.visible = *visible;
  }
  return record;
}

// A query that fails counts as "no".
bool is_minimized(const platform::Window& window) { return window.is_minimized().value_or(false); }
bool is_maximized(const platform::Window& window) { return window.is_maximized().value_or(false); }

}  // namespace

bool touches_a_monitor(const GeometryRecord& record, std::span<const platform::Monitor> monitors) {
  const std::int64_t left = record.x;
  const std::int64_t top = record.y;
  const std::int64_t right = left + record.width;
  const std::int64_t bottom = top + record.height;
  const std::array<std::array<std::int64_t, 2>, 4> corners = {
      {{left, top}, {right, top}, {left, bottom}, {right, bottom}}};
  for (const auto& monitor : monitors) {
    for (const auto& [x, y] : corners) {
      if (lies_on(x, y, monitor)) return true;
    }
  }
  return false;
}

Status restore_window(const platform::Window& window, GeometryAspects aspects, GeometryCache& cache,
                      RestoreGuard& guard, MaximisedPlaces& maximised_places) {
  const auto restoring = guard.hold();
  return cache.with_records([&](GeometryMap& records) -> Status {
    const auto saved = records.find(window.label());
    if (saved != records.end() && !saved->second.is_default()) {
      // A record saved maximised holds the maximised place, whatever the restore manages.
      maximised_places.set(window.label(), saved->second.maximized);
      return apply_record(window, aspects, saved->second);
    }
    auto live = record_of_live_window(window, aspects);
    if (!live) return std::unexpected(std::move(live.error()));
    maximised_places.set(window.label(), live->maximized);
    records.insert_or_assign(window.label(), *live);
    if (aspects.has(TRACK_VISIBLE)) {
      if (auto shown = window.show(); !shown) return shown;
      if (auto focused = window.set_focus(); !focused) return focused;
    }
    return {};
  });
}

Status update_record_from_window(const platform::Window& window, GeometryAspects aspects,
                                 GeometryRecord& record) {
  const bool geometry = aspects.has(TRACK_SIZE) || aspects.has(TRACK_POSITION);
  bool maximized = false;
  bool minimized = false;
  if (geometry || aspects.has(TRACK_MAXIMIZED)) {
    auto answer = window.is_maximized();
    if (!answer) return std::unexpected(std::move(answer.error()));
    maximized = *answer;
  }
  if (geometry) {
    auto answer = window.is_minimized();
    if (!answer) return std::unexpected(std::move(answer.error()));
    minimized = *answer;
  }
  if (aspects.has(TRACK_MAXIMIZED)) record.maximized = maximized;
  if (aspects.has(TRACK_VISIBLE)) {
    auto visible = window.is_visible();
    if (!visible) return std::unexpected(std::move(visible.error()));
    record.visible = *visible;
  }
  if (maximized || minimized) return {};
  if (aspects.has(TRACK_SIZE)) {
    auto size = window.inner_size();
    if (!size) return std::unexpected(std::move(size.error()));
    if (size->width > 0 && size->height > 0) {
      record.width = size->width;
      record.height = size->height;
    }
  }
  if (aspects.has(TRACK_POSITION)) {
    auto position = window.outer_position();
    if (!position) return std::unexpected(std::move(position.error()));
    record.x = position->x;
    record.y = position->y;
  }
  return {};
}

void record_window_event(const platform::Window& window, const platform::WindowEvent& event,
                         GeometryAspects aspects, GeometryCache& cache, const RestoreGuard& guard,
                         MaximisedPlaces& maximised_places) {
  if (const auto* resized = std::get_if<platform::WindowResized>(&event)) {
    if (!aspects.has(TRACK_SIZE) || guard.held()) return;
    if (is_minimized(window) || is_maximized(window)) return;
    cache.with_records([&](GeometryMap& records) {
      GeometryRecord& record = records[window.label()];
      record.width = resized->size.width;
      record.height = resized->size.height;
    });
  } else if (const auto* moved = std::get_if<platform::WindowMoved>(&event)) {
    if (!aspects.has(TRACK_POSITION) || guard.held()) return;
    if (is_minimized(window)) return;
    const bool maximized = is_maximized(window);
    cache.with_records([&](GeometryMap& records) {
      GeometryRecord& record = records[window.label()];
      // A report of the place the record already holds is no move: taking it as one would
      // overwrite the place from before maximising with the maximised place.
      if (record.x == moved->position.x && record.y == moved->position.y) return;
      // Nor is a maximised window's report of its place from before maximising while the
      // record holds its maximised place: a late report (see MaximisedPlaces). Taken as a
      // move, it would make the maximised place the place to return to.
      if (maximized && maximised_places.contains(window.label()) &&
          record.prev_x == moved->position.x && record.prev_y == moved->position.y) {
        return;
      }
      maximised_places.set(window.label(), maximized);
      record.prev_x = record.x;
      record.prev_y = record.y;
      record.x = moved->position.x;
      record.y = moved->position.y;
    });
  } else if (std::holds_alternative<platform::WindowCloseRequested>(event)) {
    cache.with_records([&](GeometryMap& records) {
      // A window that cannot answer keeps the geometry its events recorded.
      ignore_result(update_record_from_window(window, aspects, records[window.label()]));
    });
  }
}

}  // namespace tavelmir::services
