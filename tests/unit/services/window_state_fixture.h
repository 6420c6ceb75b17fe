// An application on the headless back end with the window-state facility, whose state file
// lives in a private temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/app.h"
#include "services/window_state.h"
#include "services/window_state_facility.h"
#include "services/window_state_writer.h"
#include "support/headless_app.h"
#include "support/temporary_folder.h"

namespace tavelmir::testing {

inline services::GeometryRecord geometry(std::uint32_t width, std::uint32_t height, std::int32_t x,
                                         std::int32_t y) {
  services::GeometryRecord record;
  record.width = width;
  record.height = height;
  record.x = x;
  record.y = y;
  return record;
}

class WindowStateFixture : public ::testing::Test {
 protected:
  // Builds the application; `file` is written to the state file first unless absent.
  void start(std::optional<std::string> file = std::nullopt,
             services::GeometryAspects aspects = services::GeometryAspects::shell_default()) {
    if (file) write_file(*file);
    facility_ = std::make_shared<services::WindowStateFacility>(
        aspects, ".window-state.json",
        [folder = folder_path_](const platform::App&) -> Result<std::filesystem::path> {
          return folder;
        });
    platform::AppBuilder builder(std::move(setup_.backend));
    builder.facility(facility_);
    auto built = app_of(std::move(builder).build(config::AppContext{}));
    ASSERT_TRUE(built) << built.error().message;
    app_ = *built;
  }

  void start_with(const services::GeometryMap& records) {
    start(services::serialize_window_states(records));
  }

  // Builds a window on the test's thread, the loop thread, and forgets the requests so far.
  platform::Window open(const std::string& label = "main") {
    auto window = build_window(*app_, label);
    EXPECT_TRUE(window) << (window ? "" : window.error().message);
    return *window;
  }

  void write_file(const std::string& text) {
    std::filesystem::create_directories(folder_path_);
    std::ofstream out(file_path(), std::ios::binary);
    out << text;
  }

  std::optional<std::string> file_text() const {
    std::ifstream in(file_path(), std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path file_path() const { return folder_path_ / ".window-state.json"; }

  services::GeometryRecord record(const std::string& label = "main") const {
    const auto records = facility_->records();
    const auto found = records.find(label);
    EXPECT_NE(found, records.end()) << "no record for " << label;
    return found == records.end() ? services::GeometryRecord{} : found->second;
  }

  // The log entries that change a window's geometry, in order.
  std::vector<std::string> geometry_requests() const {
    std::vector<std::string> requests;
    for (const auto& entry : world_->log()) {
      if (entry.find("set_position") != std::string::npos ||
          entry.find("set_size") != std::string::npos || entry.ends_with(" maximize") ||
          entry == "monitors") {
        requests.push_back(entry);
      }
    }
    return requests;
  }

  TemporaryFolder folder_;
  // A folder below the temporary one, so that saving must create it.
  std::filesystem::path folder_path_ = folder_.path() / "roaming" / "app.tavelmir.desktop";
  HeadlessSetup setup_;
  std::shared_ptr<platform::headless::HeadlessWorld> world_ = setup_.world;
  std::shared_ptr<services::WindowStateFacility> facility_;
  std::optional<platform::App> app_;
};

}  // namespace tavelmir::testing
