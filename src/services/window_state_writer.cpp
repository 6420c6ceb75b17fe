#include "services/window_state_writer.h"

#include <nlohmann/json.hpp>

namespace tavelmir::services {

std::string serialize_window_states(const GeometryMap& records) {
  // ordered_json keeps the keys in the order they are added: the records in label order,
  // each record's keys in the order of GeometryRecord.
  nlohmann::ordered_json file = nlohmann::ordered_json::object();
  for (const auto& [label, record] : records) {
    nlohmann::ordered_json& entry = file[label];
    entry["width"] = record.width;
    entry["height"] = record.height;
    entry["x"] = record.x;
    entry["y"] = record.y;
    entry["prev_x"] = record.prev_x;
    entry["prev_y"] = record.prev_y;
    entry["maximized"] = record.maximized;
    entry["visible"] = record.visible;
    entry["decorated"] = record.decorated;
    entry["fullscreen"] = record.fullscreen;
  }
  // A label that is not UTF-8 gets U+FFFD for each bad sequence instead of an exception,
  // so the file stays one the reader takes.
  return file.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace tavelmir::services
