// How window geometry flows between a live window and its record: the restore when a
// window is created, the window's events afterwards, and the update before it is saved.
#pragma once

#include <span>

#include "platform/app.h"
#include "platform/types.h"
#include "services/window_state.h"
#include "util/result.h"

namespace tavelmir::services {

// Whether a corner of the record's outer rectangle (its position with its inner size) lies
// on one of the monitors' full bounds. Sums are taken in 64 bits, so no corner wraps around.
bool touches_a_monitor(const GeometryRecord& record, std::span<const platform::Monitor> monitors);

// Applies the saved record of the window's label to the window: its position (only when the
// saved rectangle touches a monitor; the place before maximising for a maximised record),
// its size, its maximised state and, when tracked, its visibility. Without a saved record
// (or with the default one) it records the live window instead. The guard is held
// throughout, so the events the restore causes are not recorded. The first failing request
// ends the restore with its error. Event-loop thread only.
Status restore_window(const platform::Window& window, GeometryAspects aspects, GeometryCache& cache,
                      RestoreGuard& guard, MaximisedPlaces& maximised_places);

// Takes the window's current state into the record: its maximised state, and its size and
// position unless it is maximised or minimised. The place before the last move is kept.
Status update_record_from_window(const platform::Window& window, GeometryAspects aspects,
                                 GeometryRecord& record);

// Records what the user did to the window: resizes (not while it is minimised or maximised),
// moves (not while it is minimised; also while it is maximised, which keeps the place from
// before in prev_x / prev_y) and, when it is being closed, its state at that moment. Events
// that arrive while a restore runs are ignored, and so are reports that are no move however
// late they come: of the place the record already holds, and of a maximised window's place
// from before maximising while its recorded place is the maximised one. Event-loop thread
// only.
void record_window_event(const platform::Window& window, const platform::WindowEvent& event,
                         GeometryAspects aspects, GeometryCache& cache, const RestoreGuard& guard,
                         MaximisedPlaces& maximised_places);

}  // namespace tavelmir::services
