// The remembered permission answers as a file: what is written byte for byte, and what a
// damaged file gives (nothing: the user is asked again).
#include "services/permission_answers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "support/temporary_folder.h"

namespace tavelmir::testing {
namespace {

using services::load_permission_answers;
using services::parse_permission_answers;
using services::PermissionAnswer;
using services::PermissionAnswers;
using services::PermissionKind;
using services::serialize_permission_answers;

// The origin the answers belong to; the parser is handed it as well and refuses a file that names
// another one.
constexpr std::string_view SERVICE = "https://tavelmir.example";

// Compared byte for byte, so indentation, key order and the missing final newline all count. The
// last byte is the brace that closes the object, which is why no shorter prefix can be complete
// JSON; the truncation test relies on that.
constexpr std::string_view EXAMPLE_FILE =
    "{\n"
    "  \"version\": 1,\n"
    "  \"origin\": \"https://tavelmir.example\",\n"
    "  \"answers\": {\n"
    "    \"notifications\": \"allow\",\n"
    "    \"microphone\": \"deny\"\n"
    "  }\n"
    "}";

// Holds the same answers as EXAMPLE_FILE, so the two must be changed together.
PermissionAnswers example_answers() {
  PermissionAnswers answers{std::string(SERVICE)};
  // Remembered out of order: the file lists the kinds in one fixed order.
  answers.remember(PermissionKind::Microphone, PermissionAnswer::Deny);
  answers.remember(PermissionKind::Notifications, PermissionAnswer::Allow);
  return answers;
}

// Binary mode keeps newlines from being translated. The temporary stream is closed at the end of
// the statement, so the bytes can be read back right after the call. The parent folder must
// already exist.
void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A missing file reads as an empty string, so a test that cares about the difference has to check
// for existence itself.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PermissionAnswersFile, IsWrittenInItsFixedShape) {
  EXPECT_EQ(serialize_permission_answers(example_answers()), EXAMPLE_FILE);
}

TEST(PermissionAnswersFile, ReadsBackWhatItWrote) {
  PermissionAnswers answers{std::string(SERVICE)};
  for (const auto kind :
       {PermissionKind::Notifications, PermissionKind::Camera, PermissionKind::Microphone,
        PermissionKind::ScreenCapture, PermissionKind::ClipboardRead}) {
    // A changed answer replaces the earlier one.
    answers.remember(kind, PermissionAnswer::Deny);
    // Camera goes from Deny to Allow, which shows the second call winning; the other kinds are
    // given the same answer twice and must still be stored once.
    answers.remember(
        kind, kind == PermissionKind::Camera ? PermissionAnswer::Allow : PermissionAnswer::Deny);
  }
  const auto parsed = parse_permission_answers(serialize_permission_answers(answers), SERVICE);
  ASSERT_TRUE(parsed) << parsed.error().message;
  EXPECT_EQ(*parsed, answers);
  EXPECT_EQ(parsed->answer(PermissionKind::Camera), PermissionAnswer::Allow);
  // Geolocation was never answered, and that reads as no answer rather than as a denial.
  EXPECT_EQ(parsed->answer(PermissionKind::Geolocation), std::nullopt);
}

TEST(PermissionAnswersFile, KindsItDoesNotKnowAreSkippedAndTheRestKept) {
  // Skipping applies to unknown names only; a bad value under a known name fails the whole file,
  // as the damage cases show. The text is also laid out differently from what the serializer
  // writes, so reading does not depend on the layout.
  const auto parsed = parse_permission_answers(
      R"({"version": 1, "origin": "https://tavelmir.example",
          "answers": {"telepathy": "allow", "other": "allow", "camera": "deny"}})",
      SERVICE);
  ASSERT_TRUE(parsed) << parsed.error().message;
  PermissionAnswers expected{std::string(SERVICE)};
  expected.remember(PermissionKind::Camera, PermissionAnswer::Deny);
  EXPECT_EQ(*parsed, expected);
}

TEST(PermissionAnswersFile, AnyDamageFailsTheWholeFile) {
  // JSON allows trailing spaces, so this text would be well formed at any length. It is longer
  // than the limit by the size of the example, and the size limit is therefore what has to refuse
  // it.
  const std::string huge =
      std::string(EXAMPLE_FILE) + std::string(services::MAX_PERMISSIONS_FILE_BYTES, ' ');
  // The version must be the integer 1: neither "1" nor 1.0 will do. Answers are matched exactly,
  // so "ALLOW" fails as "yes" does. In the last JSON case a valid notifications answer is lost
  // along with the bad camera one, since no part of a damaged file is kept.
  const struct {
    std::string_view name;
    std::string text;
  } damaged[] = {
      {"empty", ""},
      {"not JSON", "allow everything"},
      {"an array", R"([{"version": 1}])"},
      {"null", "null"},
      {"no version", R"({"origin": "https://tavelmir.example", "answers": {"camera": "allow"}})"},
      {"a newer version", R"({"version": 2, "origin": "https://tavelmir.example", "answers": {}})"},
      {"the version as text",
       R"({"version": "1", "origin": "https://tavelmir.example", "answers": {}})"},
      {"the version as a fraction",
       R"({"version": 1.0, "origin": "https://tavelmir.example", "answers": {}})"},
      {"no origin", R"({"version": 1, "answers": {"camera": "allow"}})"},
      {"another origin",
       R"({"version": 1, "origin": "https://evil.example", "answers": {"camera": "allow"}})"},
      {"the origin as a number", R"({"version": 1, "origin": 7, "answers": {}})"},
      {"no answers", R"({"version": 1, "origin": "https://tavelmir.example"})"},
      {"answers as an array",
       R"({"version": 1, "origin": "https://tavelmir.example", "answers": ["camera"]})"},
      {"an answer as a boolean",
       R"({"version": 1, "origin": "https://tavelmir.example", "answers": {"camera": true}})"},
      {"an answer that is neither allow nor deny",
       R"({"version": 1, "origin": "https://tavelmir.example", "answers": {"camera": "yes"}})"},
      {"an answer in capitals",
       R"({"version": 1, "origin": "https://tavelmir.example", "answers": {"camera": "ALLOW"}})"},
      {"a bad answer beside good ones",
       R"({"version": 1, "origin": "https://tavelmir.example",
           "answers": {"notifications": "allow", "camera": null}})"},
      {"larger than any file the shell writes", huge},
  };
  for (const auto& [name, text] : damaged) {
    // Adds the case's name to a failure message, which would otherwise show the same source line
    // for each case.
    SCOPED_TRACE(name);
    EXPECT_FALSE(parse_permission_answers(text, SERVICE));
  }
}

TEST(PermissionAnswersFile, EveryTruncationOfAFileFails) {
  // A file cut short at any byte, as by a full disk, never yields part of its answers.
  for (std::size_t length = 0; length < EXAMPLE_FILE.size(); ++length) {
    // The lengths run from 0, the empty text, to one byte short of the whole file, where just the
    // closing brace is missing.
    EXPECT_FALSE(parse_permission_answers(EXAMPLE_FILE.substr(0, length), SERVICE))
        << "cut after " << length << " bytes";
  }
  // The full text parses, so the failures above come from the cut and not from the example.
  EXPECT_TRUE(parse_permission_answers(EXAMPLE_FILE, SERVICE));
}

TEST(PermissionAnswersFile, LoadingGivesNoAnswersForAMissingOrDamagedFile) {
  TemporaryFolder folder;
  const auto file = folder.path() / std::string(services::PERMISSIONS_FILE_NAME);
  EXPECT_TRUE(load_permission_answers(file, SERVICE).empty()) << "missing";
  // Passes the folder itself as the file: a path that exists but cannot be read as one gives no
  // answers either.
  EXPECT_TRUE(load_permission_answers(folder.path(), SERVICE).empty()) << "a folder";

  write_file(file, EXAMPLE_FILE);
  EXPECT_EQ(load_permission_answers(file, SERVICE), example_answers());

  write_file(file, EXAMPLE_FILE.substr(0, EXAMPLE_FILE.size() / 2));
  const auto damaged = load_permission_answers(file, SERVICE);
  EXPECT_TRUE(damaged.empty());
  // The empty result still carries the requested origin, so new answers can be remembered in it
  // for the right service.
  EXPECT_EQ(damaged.origin(), SERVICE);
}

// Answers an older shell kept elsewhere move to the new place once, and are never lost.
TEST(PermissionAnswersFile, OldAnswersMoveOnceAndTheNewFileWins) {
  // An absent text means that the file does not exist, which differs from a file with empty
  // content.
  struct Case {
    std::string_view name;
    std::optional<std::string_view> old_text;
    std::optional<std::string_view> new_text;
    std::optional<std::string_view> expected;  // the new file's text afterwards
  };
  // The move does not look at the content. A new file holding just "{}", which the parser would
  // refuse for its missing version, still wins over a good old one, and a cut-off old file arrives
  // unchanged.
  const Case cases[] = {
      {"nothing to move", std::nullopt, std::nullopt, std::nullopt},
      {"only the old file", EXAMPLE_FILE, std::nullopt, EXAMPLE_FILE},
      {"both: the new one wins", EXAMPLE_FILE, "{}", "{}"},
      {"only the new file", std::nullopt, EXAMPLE_FILE, EXAMPLE_FILE},
      {"a damaged old file moves as it is", "{\"version\"", std::nullopt, "{\"version\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryFolder folder;
    const auto old_file = folder.path() / "profile" / "permissions.json";
    const auto new_file = folder.path() / "settings" / "app" / "permissions.json";
    // Only the old file's folder is made here. The new one's is made just for cases that start
    // with a new file, so in the others the move has to create "settings/app" itself.
    std::filesystem::create_directories(old_file.parent_path());
    if (c.old_text) write_file(old_file, *c.old_text);
    if (c.new_text) {
      std::filesystem::create_directories(new_file.parent_path());
      write_file(new_file, *c.new_text);
    }
    const auto moved = services::move_permission_answers(old_file, new_file);
    ASSERT_TRUE(moved) << moved.error().message;
    // Holds for each case, also where both files existed: the old one is then dropped without
    // being copied.
    EXPECT_FALSE(std::filesystem::exists(old_file));
    if (c.expected) {
      EXPECT_EQ(read_file(new_file), *c.expected);
    } else {
      // With nothing to move, no empty file may be left at the new place.
      EXPECT_FALSE(std::filesystem::exists(new_file));
    }
    // A second start finds nothing more to move.
    EXPECT_TRUE(services::move_permission_answers(old_file, new_file));
  }
}

TEST(PermissionAnswersFile, OldAnswersThatCannotBeMovedStay) {
  TemporaryFolder folder;
  const auto old_file = folder.path() / "permissions.json";
  write_file(old_file, EXAMPLE_FILE);
  // A regular file named "settings" makes it impossible to create a folder below it, even for
  // root, whom a read-only folder would not stop.
  write_file(folder.path() / "settings", "a file where the folder should be");
  EXPECT_FALSE(services::move_permission_answers(
      old_file, folder.path() / "settings" / "app" / "permissions.json"));
  // The old file must survive a failed move byte for byte, so it may not be removed before the new
  // one is in place.
  EXPECT_EQ(read_file(old_file), EXAMPLE_FILE);
}

TEST(PermissionKinds, NamesReadBackAsTheirKind) {
  // Geolocation is included here although the file tests never store an answer for it. A kind
  // whose name did not read back would be skipped on loading, and its answer would be lost.
  for (const auto kind : {PermissionKind::Notifications, PermissionKind::Camera,
                          PermissionKind::Microphone, PermissionKind::ScreenCapture,
                          PermissionKind::ClipboardRead, PermissionKind::Geolocation}) {
    EXPECT_EQ(services::permission_kind_named(services::permission_kind_name(kind)), kind);
  }
  // "other" stands for every kind the shell does not know; it is never read back as one.
  EXPECT_EQ(services::permission_kind_named("other"), std::nullopt);
  // An empty name is no kind either and gives no value.
  EXPECT_EQ(services::permission_kind_named(""), std::nullopt);
}

}  // namespace
}  // namespace tavelmir::testing
