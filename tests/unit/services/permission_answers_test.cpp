// The remembered permission answers as a file: what is written byte for byte, and what a
// damaged file gives (nothing: the user is asked again).
#include "services/permission_answers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

constexpr std::string_view SERVICE = "https://tavelmir.example";

constexpr std::string_view EXAMPLE_FILE =
    "{\n"
    "  \"version\": 1,\n"
    "  \"origin\": \"https://tavelmir.example\",\n"
    "  \"answers\": {\n"
    "    \"notifications\": \"allow\",\n"
    "    \"microphone\": \"deny\"\n"
    "  }\n"
    "}";

PermissionAnswers example_answers() {
  PermissionAnswers answers{std::string(SERVICE)};
  // Remembered out of order: the file lists the kinds in one fixed order.
  answers.remember(PermissionKind::Microphone, PermissionAnswer::Deny);
  answers.remember(PermissionKind::Notifications, PermissionAnswer::Allow);
  return answers;
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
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
    answers.remember(
        kind, kind == PermissionKind::Camera ? PermissionAnswer::Allow : PermissionAnswer::Deny);
  }
  const auto parsed = parse_permission_answers(serialize_permission_answers(answers), SERVICE);
  ASSERT_TRUE(parsed) << parsed.error().message;
  EXPECT_EQ(*parsed, answers);
  EXPECT_EQ(parsed->answer(PermissionKind::Camera), PermissionAnswer::Allow);
  EXPECT_EQ(parsed->answer(PermissionKind::Geolocation), std::nullopt);
}

TEST(PermissionAnswersFile, KindsItDoesNotKnowAreSkippedAndTheRestKept) {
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
  const std::string huge =
      std::string(EXAMPLE_FILE) + std::string(services::MAX_PERMISSIONS_FILE_BYTES, ' ');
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
    SCOPED_TRACE(name);
    EXPECT_FALSE(parse_permission_answers(text, SERVICE));
  }
}

TEST(PermissionAnswersFile, EveryTruncationOfAFileFails) {
  // A file cut short at any byte, as by a full disk, never yields part of its answers.
  for (std::size_t length = 0; length < EXAMPLE_FILE.size(); ++length) {
    EXPECT_FALSE(parse_permission_answers(EXAMPLE_FILE.substr(0, length), SERVICE))
        << "cut after " << length << " bytes";
  }
  EXPECT_TRUE(parse_permission_answers(EXAMPLE_FILE, SERVICE));
}

TEST(PermissionAnswersFile, LoadingGivesNoAnswersForAMissingOrDamagedFile) {
  TemporaryFolder folder;
  const auto file = folder.path() / std::string(services::PERMISSIONS_FILE_NAME);
  EXPECT_TRUE(load_permission_answers(file, SERVICE).empty()) << "missing";
  EXPECT_TRUE(load_permission_answers(folder.path(), SERVICE).empty()) << "a folder";

  write_file(file, EXAMPLE_FILE);
  EXPECT_EQ(load_permission_answers(file, SERVICE), example_answers());

  write_file(file, EXAMPLE_FILE.substr(0, EXAMPLE_FILE.size() / 2));
  const auto damaged = load_permission_answers(file, SERVICE);
  EXPECT_TRUE(damaged.empty());
  EXPECT_EQ(damaged.origin(), SERVICE);
}

TEST(PermissionKinds, NamesReadBackAsTheirKind) {
  for (const auto kind : {PermissionKind::Notifications, PermissionKind::Camera,
                          PermissionKind::Microphone, PermissionKind::ScreenCapture,
                          PermissionKind::ClipboardRead, PermissionKind::Geolocation}) {
    EXPECT_EQ(services::permission_kind_named(services::permission_kind_name(kind)), kind);
  }
  // "other" stands for every kind the shell does not know; it is never read back as one.
  EXPECT_EQ(services::permission_kind_named("other"), std::nullopt);
  EXPECT_EQ(services::permission_kind_named(""), std::nullopt);
}

}  // namespace
}  // namespace tavelmir::testing
