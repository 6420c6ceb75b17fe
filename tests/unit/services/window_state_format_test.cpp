// The window-state file as text: what the reader accepts and refuses, and what the writer
// produces byte for byte.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "services/window_state.h"
#include "services/window_state_reader.h"
#include "services/window_state_writer.h"
#include "support/temporary_folder.h"

namespace tavelmir::testing {
namespace {

using services::GeometryMap;
using services::GeometryRecord;
using services::parse_window_states;
using services::serialize_window_states;

// A window at (120, 80) with an inner size of 1280 by 800, not maximised.
constexpr std::string_view EXAMPLE_FILE =
    "{\n"
    "  \"main\": {\n"
    "    \"width\": 1280,\n"
    "    \"height\": 800,\n"
    "    \"x\": 120,\n"
    "    \"y\": 80,\n"
    "    \"prev_x\": 0,\n"
    "    \"prev_y\": 0,\n"
    "    \"maximized\": false,\n"
    "    \"visible\": true,\n"
    "    \"decorated\": true,\n"
    "    \"fullscreen\": false\n"
    "  }\n"
    "}";

// Leaves prev_x, prev_y and the four booleans at the defaults of GeometryRecord. Comparisons with
// EXAMPLE_FILE hold only while those defaults are 0, 0, not maximised, visible, decorated and not
// fullscreen.
GeometryRecord example_record() {
  GeometryRecord record;
  record.width = 1280;
  record.height = 800;
  record.x = 120;
  record.y = 80;
  return record;
}

// The ten members of a record, each "key": value; a test may drop, change or add some.
std::vector<std::string> members(std::string width = "1280") {
  // Values are JSON text rather than numbers, so a test can put in something that is not a number.
  // Apart from width they must agree with example_record(), because the tests that expect that
  // record parse these members.
  return {
      "\"width\": " + width, "\"height\": 800",      "\"x\": 120",           "\"y\": 80",
      "\"prev_x\": 0",       "\"prev_y\": 0",        "\"maximized\": false", "\"visible\": true",
      "\"decorated\": true", "\"fullscreen\": false"};
}

// The separator goes before a part unless it is the first. An empty last part therefore leaves ",
// }", which is how the trailing-comma case is made.
std::string record_text(const std::vector<std::string>& parts) {
  std::string text = "{";
  for (std::size_t i = 0; i < parts.size(); ++i) text += (i ? ", " : "") + parts[i];
  return text + "}";
}

std::string file_with(const std::vector<std::string>& parts) {
  return "{\"main\": " + record_text(parts) + "}";
}

// Appends after the usual ten. A new key becomes an extra member, while one of the ten keys
// becomes a duplicate; the accepted cases use the first effect and the refused cases the second.
std::string with_member(std::string member) {
  auto parts = members();
  parts.push_back(std::move(member));
  return file_with(parts);
}

// Matches the quoted key with its colon, so "x" does not also hit "prev_x". A key that matches
// nothing leaves the valid example unchanged, and a refusal case built from it would then fail.
std::string replacing(std::string_view key, std::string value) {
  auto parts = members();
  for (auto& part : parts) {
    if (part.starts_with("\"" + std::string(key) + "\":")) {
      part = "\"" + std::string(key) + "\": " + value;
    }
  }
  return file_with(parts);
}

// A depth of 2 gives "[[]]". Inside with_member() the outer object and the record add two more
// levels, so 126 here means 128 in the file.
std::string nested_arrays(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

// --- Reading -------------------------------------------------------------------------

TEST(WindowStateReader, ReadsTheWrittenExample) {
  auto records = parse_window_states(EXAMPLE_FILE);
  ASSERT_TRUE(records) << records.error().message;
  EXPECT_EQ(*records, (GeometryMap{{"main", example_record()}}));
}

TEST(WindowStateReader, ReadsEveryFieldIntoItsPlace) {
  // The members come in the reverse of the writer's order, the numbers all differ and the booleans
  // are the opposite of their defaults. A reader that went by position, or that left a field at
  // its default, would give another record.
  auto records = parse_window_states(
      R"({"w": {"fullscreen": true, "decorated": false, "visible": false, "maximized": true,
                 "prev_y": -7, "prev_x": -6, "y": -5, "x": -4, "height": 3, "width": 2}})");
  ASSERT_TRUE(records) << records.error().message;
  GeometryRecord expected;
  expected.width = 2;
  expected.height = 3;
  expected.x = -4;
  expected.y = -5;
  expected.prev_x = -6;
  expected.prev_y = -7;
  expected.maximized = true;
  expected.visible = false;
  expected.decorated = false;
  expected.fullscreen = true;
  EXPECT_EQ(*records, (GeometryMap{{"w", expected}}));
}

TEST(WindowStateReader, AnEmptyObjectHasNoRecords) {
  // An empty object is a success with no records, unlike empty text, which is refused. The second
  // input puts white space before, inside and after the braces.
  EXPECT_EQ(parse_window_states("{}"), GeometryMap{});
  EXPECT_EQ(parse_window_states(" \t\r\n{ \n}\n"), GeometryMap{});
}

TEST(WindowStateReader, KeepsSeveralLabels) {
  // The second record differs from the first in x and maximized, so a reader that reused one
  // record for both labels would be noticed.
  GeometryRecord other = example_record();
  other.x = -1920;
  other.maximized = true;
  const std::string text =
      "{\"main\": " + record_text(members()) + ", \"other\": " +
      record_text({"\"width\": 1280", "\"height\": 800", "\"x\": -1920", "\"y\": 80",
                   "\"prev_x\": 0", "\"prev_y\": 0", "\"maximized\": true", "\"visible\": true",
                   "\"decorated\": true", "\"fullscreen\": false"}) +
      "}";
  EXPECT_EQ(parse_window_states(text), (GeometryMap{{"main", example_record()}, {"other", other}}));
}

TEST(WindowStateReader, NumbersAtTheLimitsOfTheirFieldsAreRead) {
  // These are the last values that fit: 4294967295 for the unsigned fields and -2147483648 to
  // 2147483647 for the signed ones. The refused cases go one step further, with 4294967296,
  // 2147483648 and -2147483649.
  auto records = parse_window_states(file_with(
      {"\"width\": 4294967295", "\"height\": 0", "\"x\": -2147483648", "\"y\": 2147483647",
       "\"prev_x\": 2147483647", "\"prev_y\": -2147483648", "\"maximized\": false",
       "\"visible\": true", "\"decorated\": true", "\"fullscreen\": false"}));
  ASSERT_TRUE(records) << records.error().message;
  const GeometryRecord& record = records->at("main");
  EXPECT_EQ(record.width, std::numeric_limits<std::uint32_t>::max());
  EXPECT_EQ(record.height, 0u);
  EXPECT_EQ(record.x, std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(record.y, std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(record.prev_x, std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(record.prev_y, std::numeric_limits<std::int32_t>::min());
}

struct AcceptedCase {
  std::string name;
  std::string text;
  // GoogleTest finds this through the argument's type and prints the name in place of the case's
  // contents.
  friend void PrintTo(const AcceptedCase& c, std::ostream* out) { *out << c.name; }
};

class WindowStateReaderIgnores : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(WindowStateReaderIgnores, OtherKeysOfEveryKind) {
  auto records = parse_window_states(GetParam().text);
  ASSERT_TRUE(records) << records.error().message;
  // The inputs hold the example's ten values plus something to ignore, so one expected record
  // serves the whole suite. An extra that leaked into a field would change it.
  EXPECT_EQ(*records, (GeometryMap{{"main", example_record()}}));
}

// GoogleTest takes only letters, digits and underscores in a parameter's name, so "a string"
// becomes "a_string". Names within a suite must also stay distinct after this, so two that differ
// only in punctuation would clash. The cast is needed because std::isalnum is undefined for
// negative char values.
std::string case_name(const std::string& text) {
  std::string name;
  for (char c : text) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

// The "more" object holds its own "width" with a string value: a key counts only at the record's
// own level. The nested case sits exactly on the depth limit, with 126 arrays inside two objects;
// the refused cases hold the same shape with 127.
INSTANTIATE_TEST_SUITE_P(
    Extras, WindowStateReaderIgnores,
    ::testing::Values(
        AcceptedCase{"a string", with_member("\"title\": \"x\"")},
        AcceptedCase{"null", with_member("\"monitor\": null")},
        AcceptedCase{"a fraction", with_member("\"scale\": 1.5")},
        AcceptedCase{"a negative number", with_member("\"z\": -1")},
        AcceptedCase{"a huge number", with_member("\"big\": -1.5e300")},
        AcceptedCase{"an object", with_member(R"("more": {"width": "not the record's"})")},
        AcceptedCase{"an array", with_member(R"("list": [1, "two", null, {"a": []}])")},
        AcceptedCase{"a key repeated outside the record's ten", with_member(R"("z": 1, "z": 2)")},
        AcceptedCase{"nesting of 128 levels", with_member("\"deep\": " + nested_arrays(126))},
        AcceptedCase{"white space everywhere",
                     " \n{\n\t\"main\" :\r\n" + record_text(members()) + "  \n}\n\n"}),
    [](const auto& info) { return case_name(info.param.name); });

struct RejectedCase {
  std::string name;
  std::string text;
  friend void PrintTo(const RejectedCase& c, std::ostream* out) { *out << c.name; }
};

class WindowStateReaderRefuses : public ::testing::TestWithParam<RejectedCase> {};

TEST_P(WindowStateReaderRefuses, TheWholeFile) {
  // Only the refusal is checked, not the message, so error texts can change without touching these
  // cases.
  EXPECT_FALSE(parse_window_states(GetParam().text));
}

std::vector<RejectedCase> rejected_cases() {
  // Number cases aim at particular shortcuts. "1e3" and "1.0" are whole values within range, yet
  // integer fields take plain digits only. 18446744073709551616 is 2 to the 64th and would wrap to
  // 0 in 64 bits; -9223372036854775808 fits 64 bits but would become 0 if cut to 32. The 100000
  // arrays would drive a recursive reader without a depth limit through its stack.
  std::vector<RejectedCase> cases = {
      {"empty text", ""},
      {"white space only", " \n"},
      {"null", "null"},
      {"an array", "[]"},
      {"a number", "7"},
      {"truncated", std::string(EXAMPLE_FILE.substr(0, EXAMPLE_FILE.size() / 2))},
      {"without the last brace", std::string(EXAMPLE_FILE.substr(0, EXAMPLE_FILE.size() - 1))},
      {"text after the object", std::string(EXAMPLE_FILE) + "x"},
      {"a second object after it", "{} {}"},
      {"a label whose value is a number", R"({"main": 5})"},
      {"a label whose value is an array", R"({"main": []})"},
      {"a label whose value is null", R"({"main": null})"},
      {"an empty record", R"({"main": {}})"},
      {"a key twice in one record", with_member("\"width\": 1280")},
      {"a boolean key twice in one record", with_member("\"visible\": true")},
      {"the same label twice",
       "{\"main\": " + record_text(members()) + ", \"main\": " + record_text(members()) + "}"},
      {"an exponent", replacing("width", "1e3")},
      {"a whole number written as a fraction", replacing("width", "1.0")},
      {"a negative width", replacing("width", "-1")},
      {"a width past 32 bits", replacing("width", "4294967296")},
      {"a width past 64 bits", replacing("width", "18446744073709551616")},
      {"x above the signed range", replacing("x", "2147483648")},
      {"y below the signed range", replacing("y", "-2147483649")},
      {"prev_x far below the signed range", replacing("prev_x", "-9223372036854775808")},
      {"a number as a string", replacing("height", "\"800\"")},
      {"a number as a boolean", replacing("x", "true")},
      {"a number as null", replacing("prev_y", "null")},
      {"a number as an object", replacing("width", "{}")},
      {"a number as an array", replacing("x", "[120]")},
      {"a boolean as a string", replacing("maximized", "\"true\"")},
      {"a boolean as a number", replacing("visible", "1")},
      {"a boolean as null", replacing("decorated", "null")},
      {"a boolean as an array", replacing("fullscreen", "[false]")},
      {"nesting of 129 levels", with_member("\"deep\": " + nested_arrays(127))},
      {"nesting far too deep", with_member("\"deep\": " + nested_arrays(100000))},
      {"a label that is not UTF-8", "{\"ma\xff\": " + record_text(members()) + "}"},
      {"a comment", "// state\n" + std::string(EXAMPLE_FILE)},
      {"a trailing comma", with_member("")},
  };
  // A record lacking any one of its ten keys.
  const auto all = members();
  // Starts from a fresh copy in each round, so exactly one key is missing. This adds ten cases to
  // the table above.
  for (std::size_t missing = 0; missing < all.size(); ++missing) {
    auto parts = all;
    // The part begins with a quote, so the search for the closing one starts at index 1. In
    // "width": 1280 it is found at 6, and the five characters between give the case name "without
    // width".
    const std::string key = parts[missing].substr(1, parts[missing].find('"', 1) - 1);
    parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(missing));
    cases.push_back({"without " + key, file_with(parts)});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Faults, WindowStateReaderRefuses, ::testing::ValuesIn(rejected_cases()),
                         [](const auto& info) { return case_name(info.param.name); });

TEST(WindowStateReader, OneFaultyRecordFailsTheOthersToo) {
  // The first record is complete and would be read on its own. The second has only a width, and
  // that makes the result an error rather than a map with just the good label.
  const std::string text =
      "{\"good\": " + record_text(members()) + ", \"bad\": " + record_text({"\"width\": 1"}) + "}";
  EXPECT_FALSE(parse_window_states(text));
}

// A damaged file (a crash while it was written by something else, a disk fault, a hand
// edit) is read whole or refused whole: whatever the reader accepts, the writer writes
// back as records that read the same. Damage is made from a fixed seed, so a failure is
// the same on every run; the sanitizer build runs this too.
TEST(WindowStateReader, AnyDamageToAFileIsReadWholeOrRefused) {
  // The second window has width 7, so the two records differ and damage that mixes them up can
  // show.
  const std::string two_windows =
      "{\"main\": " + record_text(members()) + ", \"other\": " + record_text(members("7")) + "}";
  const std::string originals[] = {std::string(EXAMPLE_FILE), two_windows};
  // Pieces that are likely to hit the grammar: brackets and separators, a lone quote or backslash,
  // an exponent, a number past 32 bits, and a key that may repeat. The byte C3 opens a two-byte
  // UTF-8 sequence that may lack its second byte, and FF does not occur in UTF-8.
  constexpr std::string_view PIECES[] = {
      "{",   "}",          "[",    "]",    ",",     ":", "\"",      "\\",   "-",    "0",
      "1e3", "9999999999", "true", "null", "\"x\"", " ", "\\u0000", "\xC3", "\xFF", "\"width\": 1"};
  // The start must not be 0: shifts and exclusive-ors of 0 give 0 again, and each draw would be
  // the same.
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  // Returns a number from 0 to bound - 1 and advances the shared state. The bound must not be 0,
  // since the remainder would be undefined. Adding or moving a call changes the damage in later
  // rounds.
  const auto next = [&state](std::size_t bound) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<std::size_t>(state % bound);
  };
  std::size_t accepted = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text = originals[round % 2];
    // Makes one to three edits. A loss can empty the text, and the loop stops there because
    // next(0) is not allowed.
    for (std::size_t edits = 1 + next(3); edits > 0 && !text.empty(); --edits) {
      const std::size_t at = next(text.size());
      switch (next(4)) {
        case 0:  // a byte changed
          text[at] = static_cast<char>(next(256));
          break;
        case 1:  // a span lost
          // Erases 1 to 8 bytes. Near the end erase() stops at the last byte, as substr() does in
          // the doubling below, so no range check is needed.
          text.erase(at, 1 + next(8));
          break;
        case 2:  // a span doubled
          text.insert(at, text.substr(at, 1 + next(8)));
          break;
        default:  // a piece of JSON put in
          text.insert(at, PIECES[next(std::size(PIECES))]);
          break;
      }
    }
    const auto records = parse_window_states(text);
    // A refusal is a correct outcome for damaged text, so it ends the round; only accepted text
    // has a property to check.
    if (!records) continue;
    ++accepted;
    // Compares the records and not the text, because the writer's layout may differ from the
    // damaged input's, for example in white space or in ignored keys.
    const auto again = parse_window_states(serialize_window_states(*records));
    ASSERT_TRUE(again) << "written back from: " << text;
    EXPECT_EQ(*again, *records) << "read from: " << text;
  }
  // Some damage leaves a valid file (a changed digit, added space): the property was tested.
  EXPECT_GT(accepted, 0u);
}

// --- Loading the file ------------------------------------------------------------------

class WindowStateLoad : public ::testing::Test {
 protected:
  // Replaces earlier content, on which the size test's second write relies. Binary mode keeps line
  // ends as given, so the byte count is exact, and the stream closes on return, before the file is
  // loaded.
  void write(const std::string& text) {
    std::ofstream out(file_, std::ios::binary);
    out << text;
  }

  TemporaryFolder folder_;
  // Must stay below folder_: members are initialised in the order of declaration, and this one
  // uses the folder's path.
  std::filesystem::path file_ = folder_.path() / ".window-state.json";
};

TEST_F(WindowStateLoad, ReadsTheFile) {
  write(std::string(EXAMPLE_FILE));
  EXPECT_EQ(services::load_window_states(file_), (GeometryMap{{"main", example_record()}}));
}

TEST_F(WindowStateLoad, NoFileGivesNoRecords) {
  // A missing file, a faulty one, a folder and an oversized file all come out as an empty map, the
  // state of a first start.
  EXPECT_EQ(services::load_window_states(file_), GeometryMap{});
}

TEST_F(WindowStateLoad, AFaultyFileGivesNoRecords) {
  // The first 40 bytes end inside the key "height", after a whole width member. That width must
  // not be kept.
  write(std::string(EXAMPLE_FILE.substr(0, 40)));
  EXPECT_EQ(services::load_window_states(file_), GeometryMap{});
}

TEST_F(WindowStateLoad, AFolderInThePlaceOfTheFileGivesNoRecords) {
  std::filesystem::create_directory(file_);
  EXPECT_EQ(services::load_window_states(file_), GeometryMap{});
}

TEST_F(WindowStateLoad, AFileOfOneMebibyteIsReadAndALargerOneIsNot) {
  // The example padded with white space up to the bound, then one byte past it.
  std::string text(EXAMPLE_FILE);
  // Fills up to exactly the limit, which is still read. White space after the object is valid
  // JSON, so when one more space makes the load come back empty, the size alone is the reason.
  text.append(services::MAX_STATE_FILE_BYTES - text.size(), ' ');
  write(text);
  EXPECT_EQ(services::load_window_states(file_), (GeometryMap{{"main", example_record()}}));
  write(text + " ");
  EXPECT_EQ(services::load_window_states(file_), GeometryMap{});
}

// --- Writing -------------------------------------------------------------------------

TEST(WindowStateWriter, WritesTheExampleByteForByte) {
  // Fixes the layout as well as the values: two spaces per level, one member to a line and no line
  // break after the last brace.
  EXPECT_EQ(serialize_window_states({{"main", example_record()}}), EXAMPLE_FILE);
}

TEST(WindowStateWriter, WritesNoRecordsAsAnEmptyObject) {
  EXPECT_EQ(serialize_window_states({}), "{}");
}

// The second record uses the limits of the number fields and booleans opposite to the defaults, so
// a truncated value, a lost sign or a skipped field changes the text. The comma stands after the
// first record's brace and not after the last.
TEST(WindowStateWriter, WritesEveryFieldInTableOrderAndEachLabelOnce) {
  GeometryRecord record;
  record.width = 4294967295;
  record.height = 1;
  record.x = -2147483648;
  record.y = 2147483647;
  record.prev_x = -1;
  record.prev_y = -20;
  record.maximized = true;
  record.visible = false;
  record.decorated = false;
  record.fullscreen = true;
  EXPECT_EQ(serialize_window_states({{"a", example_record()}, {"b", record}}),
            "{\n"
            "  \"a\": {\n"
            "    \"width\": 1280,\n"
            "    \"height\": 800,\n"
            "    \"x\": 120,\n"
            "    \"y\": 80,\n"
            "    \"prev_x\": 0,\n"
            "    \"prev_y\": 0,\n"
            "    \"maximized\": false,\n"
            "    \"visible\": true,\n"
            "    \"decorated\": true,\n"
            "    \"fullscreen\": false\n"
            "  },\n"
            "  \"b\": {\n"
            "    \"width\": 4294967295,\n"
            "    \"height\": 1,\n"
            "    \"x\": -2147483648,\n"
            "    \"y\": 2147483647,\n"
            "    \"prev_x\": -1,\n"
            "    \"prev_y\": -20,\n"
            "    \"maximized\": true,\n"
            "    \"visible\": false,\n"
            "    \"decorated\": false,\n"
            "    \"fullscreen\": true\n"
            "  }\n"
            "}");
}

TEST(WindowStateWriter, EscapesLabelsAsJsonStrings) {
  const std::string label = "q\"b\\s/\b\f\n\r\t\x01\x1f\x7f\xc3\xa9";
  const std::string text = serialize_window_states({{label, example_record()}});
  // A raw string does not process \x escapes, so the last bytes of the expected text come in an
  // ordinary literal joined to it.
  EXPECT_THAT(text, ::testing::HasSubstr(R"("q\"b\\s/\b\f\n\r\t\u0001\u001f)"
                                         "\x7f\xc3\xa9\": {"));
  EXPECT_EQ(parse_window_states(text), (GeometryMap{{label, example_record()}}));
}

// A label that is not UTF-8 cannot be written as it is: the file would be refused whole
// when read, and every window's record lost with it.
TEST(WindowStateWriter, ALabelThatIsNotUtf8KeepsTheFileReadable) {
  // FF is invalid anywhere, and C3 lacks its second byte because the label ends. Both are written
  // as the replacement character, EF BF BD, so the record returns under a changed label while
  // "main" is untouched.
  const std::string text =
      serialize_window_states({{"main", example_record()}, {"ma\xff\xc3", GeometryRecord{}}});
  EXPECT_EQ(
      parse_window_states(text),
      (GeometryMap{{"main", example_record()}, {"ma\xEF\xBF\xBD\xEF\xBF\xBD", GeometryRecord{}}}));
}

TEST(WindowStateWriter, WhatItWritesReadsBackUnchanged) {
  GeometryMap records;
  GeometryRecord record = example_record();
  // x runs from -3000 to 1000, prev_y from 0 to 28, maximized is true for even i, and visible is
  // false for 0 and 3. The one record is reused, which is sound because these four fields are set
  // again in each round.
  for (int i = 0; i < 5; ++i) {
    record.x = -3000 + 1000 * i;
    record.prev_y = i * 7;
    record.maximized = i % 2 == 0;
    record.visible = i % 3 != 0;
    records.insert_or_assign("window-" + std::to_string(i), record);
  }
  records.insert_or_assign("default", GeometryRecord{});
  EXPECT_EQ(parse_window_states(serialize_window_states(records)), records);
}

}  // namespace
}  // namespace tavelmir::testing
