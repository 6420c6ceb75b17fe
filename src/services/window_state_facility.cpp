#include "services/window_state_facility.h"

#include <utility>

#include "services/window_state_file.h"
#include "services/window_state_reader.h"
#include "services/window_state_tracking.h"
#include "services/window_state_writer.h"

namespace tavelmir::services {
namespace {

Result<std::filesystem::path> application_folder(const platform::App& app) {
  return roaming_app_folder(app.context().config.identifier);
}

}  // namespace

WindowStateFacility::WindowStateFacility(GeometryAspects aspects, std::string file_name,
                                         FolderSource folder)
    : state_(std::make_shared<State>(
          aspects, std::move(file_name),
          folder ? std::move(folder) : FolderSource(&application_folder))) {}

Result<platform::SetupOutcome> WindowStateFacility::setup(platform::App& app) {
  // Without a folder there is nothing to read: the cache starts empty.
  if (auto folder = state_->folder(app)) {
    state_->cache.with_records(
        [&](GeometryMap& records) { records = load_window_states(*folder / state_->file_name); });
  }
  return platform::SetupOutcome::Continue;
}

void WindowStateFacility::on_window_created(platform::Window& window) {
  // A geometry that cannot be restored leaves the declared one, which is what a first launch
  // shows anyway.
  ignore_result(restore(window, state_->aspects));
  state_->cache.with_records(
      [&](GeometryMap& records) { records.try_emplace(window.label(), GeometryRecord{}); });
  window.on_event([state = state_, window](const platform::WindowEvent& event) {
    record_window_event(window, event, state->aspects, state->cache, state->guard,
                        state->maximised_places);
  });
}

void WindowStateFacility::on_run_event(platform::App& app, platform::RunEvent event) {
  // The program is ending: a file that cannot be written only means the next launch starts
  // from the declared geometry.
  if (event == platform::RunEvent::Exit) ignore_result(save(app, state_->aspects));
}

Status WindowStateFacility::restore(const platform::Window& window, GeometryAspects aspects) {
  return restore_window(window, aspects, state_->cache, state_->guard, state_->maximised_places);
}

Status WindowStateFacility::save(const platform::App& app, GeometryAspects aspects) {
  auto folder = state_->folder(app);
  if (!folder) return std::unexpected(std::move(folder.error()));
  return state_->cache.with_records([&](GeometryMap& records) -> Status {
    for (auto& [label, record] : records) {
      auto window = app.get_window(label);
      if (!window) continue;
      if (auto updated = update_record_from_window(*window, aspects, record); !updated) {
        return updated;
      }
    }
    return replace_file(*folder, state_->file_name, serialize_window_states(records));
  });
}

}  // namespace tavelmir::services
