#include "services/window_state_writer.h"

#include <string>
#include <string_view>
#include <type_traits>

namespace tavelmir::services {
namespace {

// A JSON string: quotes, backslashes and control characters escaped; other UTF-8 as is.
void append_string(std::string& out, std::string_view text) {
  static constexpr char HEX[] = "0123456789abcdef";
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out += HEX[(c >> 4) & 0xF];
          out += HEX[c & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

template <class Value>
void append_member(std::string& out, std::string_view key, Value value, bool last = false) {
  out += "    \"";
  out += key;
  out += "\": ";
  if constexpr (std::is_same_v<Value, bool>) {
    out += value ? "true" : "false";
  } else {
    out += std::to_string(value);
  }
  out += last ? "\n" : ",\n";
}

void append_record(std::string& out, const GeometryRecord& record) {
  out += "{\n";
  append_member(out, "width", record.width);
  append_member(out, "height", record.height);
  append_member(out, "x", record.x);
  append_member(out, "y", record.y);
  append_member(out, "prev_x", record.prev_x);
  append_member(out, "prev_y", record.prev_y);
  append_member(out, "maximized", record.maximized);
  append_member(out, "visible", record.visible);
  append_member(out, "decorated", record.decorated);
  append_member(out, "fullscreen", record.fullscreen, true);
  out += "  }";
}

}  // namespace

std::string serialize_window_states(const GeometryMap& records) {
  if (records.empty()) return "{}";
  std::string out = "{\n";
  bool first = true;
  for (const auto& [label, record] : records) {
    if (!first) out += ",\n";
    first = false;
    out += "  ";
    append_string(out, label);
    out += ": ";
    append_record(out, record);
  }
  out += "\n}";
  return out;
}

}  // namespace tavelmir::services
