#include "services/window_state_reader.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

namespace tavelmir::services {
namespace {

using Json = nlohmann::json;

// The ten keys of a record; a record must hold each exactly once.
enum class Field : std::uint8_t {
  Width,
  Height,
  X,
  Y,
  PrevX,
  PrevY,
  Maximized,
  Visible,
  Decorated,
  Fullscreen,
};
constexpr std::array<std::string_view, 10> FIELD_NAMES = {
    "width",  "height",    "x",       "y",         "prev_x",
    "prev_y", "maximized", "visible", "decorated", "fullscreen"};
constexpr std::uint32_t ALL_FIELDS = (1u << FIELD_NAMES.size()) - 1;

std::optional<Field> field_named(std::string_view key) {
  for (std::size_t i = 0; i < FIELD_NAMES.size(); ++i) {
    if (FIELD_NAMES[i] == key) return static_cast<Field>(i);
  }
  return std::nullopt;
}

// Follows the parser's events and keeps the records; any event that does not fit the file's
// shape stops the parse. Depth 1 is the file's object, depth 2 a record; everything deeper
// belongs to the value of an ignored key.
class StateFileReader final : public nlohmann::json_sax<Json> {
 public:
  GeometryMap take() && { return std::move(records_); }

  bool null() override { return ignored_value(); }
  bool boolean(bool value) override {
    if (auto field = pending_field()) return store_boolean(*field, value);
    return ignored_value();
  }
  bool number_integer(number_integer_t value) override {
    if (auto field = pending_field()) return store_number(*field, value);
    return ignored_value();
  }
  bool number_unsigned(number_unsigned_t value) override {
    if (auto field = pending_field()) return store_number(*field, value);
    return ignored_value();
  }
  // Fractions and exponents are never whole numbers of a record.
  bool number_float(number_float_t, const string_t&) override { return ignored_value(); }
  bool string(string_t&) override { return ignored_value(); }
  bool binary(binary_t&) override { return false; }

  bool start_object(std::size_t) override {
    if (!may_open_container()) return false;
    ++depth_;
    if (depth_ == 2) {
      // The value of a label: a record starts.
      record_ = GeometryRecord{};
      seen_ = 0;
      field_.reset();
    }
    return depth_ <= MAX_STATE_NESTING;
  }
  bool start_array(std::size_t) override {
    // The file and its labels' values are objects, never arrays.
    if (depth_ < 2 || !may_open_container()) return false;
    ++depth_;
    return depth_ <= MAX_STATE_NESTING;
  }
  bool end_array() override {
    --depth_;
    return true;
  }
  bool end_object() override {
    if (depth_ == 2) {
      if (seen_ != ALL_FIELDS) return false;  // a key is missing
      records_.insert_or_assign(label_, record_);
    }
    --depth_;
    return true;
  }
  bool key(string_t& key) override {
    if (depth_ == 1) {
      if (records_.contains(key)) return false;  // the same label twice
      label_ = key;
      return true;
    }
    if (depth_ == 2) {
      field_ = field_named(key);
      if (!field_) return true;  // another key: its value is ignored
      const std::uint32_t bit = 1u << static_cast<unsigned>(*field_);
      if ((seen_ & bit) != 0) return false;  // the same key twice in one record
      seen_ |= bit;
    }
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  // A record's own fields are scalars; any other place may hold an object or an array.
  bool may_open_container() const { return !pending_field(); }

  // The record field the value now arriving belongs to, if any.
  std::optional<Field> pending_field() const {
    if (depth_ != 2) return std::nullopt;
    return field_;
  }

  // A scalar outside a record's own fields: only the value of an ignored key may be one.
  bool ignored_value() const {
    if (depth_ == 2) return !field_.has_value();
    return depth_ > 2;
  }

  template <class Number>
  bool store_number(Field field, Number value) {
    switch (field) {
      case Field::Width:
        return fits(value, record_.width);
      case Field::Height:
        return fits(value, record_.height);
      case Field::X:
        return fits(value, record_.x);
      case Field::Y:
        return fits(value, record_.y);
      case Field::PrevX:
        return fits(value, record_.prev_x);
      case Field::PrevY:
        return fits(value, record_.prev_y);
      default:
        return false;  // a boolean field
    }
  }

  template <class Number, class Target>
  static bool fits(Number value, Target& target) {
    if (!std::in_range<Target>(value)) return false;
    target = static_cast<Target>(value);
    return true;
  }

  bool store_boolean(Field field, bool value) {
    switch (field) {
      case Field::Maximized:
        record_.maximized = value;
        return true;
      case Field::Visible:
        record_.visible = value;
        return true;
      case Field::Decorated:
        record_.decorated = value;
        return true;
      case Field::Fullscreen:
        record_.fullscreen = value;
        return true;
      default:
        return false;  // a number field
    }
  }

  std::size_t depth_ = 0;
  GeometryMap records_;
  std::string label_;
  GeometryRecord record_;
  std::uint32_t seen_ = 0;
  std::optional<Field> field_;
};

}  // namespace

Result<GeometryMap> parse_window_states(std::string_view text) {
  StateFileReader reader;
  if (!Json::sax_parse(text.begin(), text.end(), &reader)) {
    return fail("the window-state file is not a valid set of records");
  }
  return std::move(reader).take();
}

GeometryMap load_window_states(const std::filesystem::path& file) {
  std::ifstream stream(file, std::ios::binary);
  if (!stream) return {};
  std::string text;
  std::array<char, 8192> buffer;
  while (stream) {
    stream.read(buffer.data(), buffer.size());
    text.append(buffer.data(), static_cast<std::size_t>(stream.gcount()));
    if (text.size() > MAX_STATE_FILE_BYTES) return {};
  }
  if (stream.bad()) return {};
  auto records = parse_window_states(text);
  return records ? std::move(*records) : GeometryMap{};
}

}  // namespace tavelmir::services
