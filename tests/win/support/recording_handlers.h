// A recorder program standing in as the user's default handler of some URL schemes, so
// that a test sees exactly what the shell hands to Windows for them.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/registry.h"

namespace tavelmir::test {

class RecordingHandlers {
 public:
  // Copies the recorder into `folder` and registers it for each scheme under
  // HKEY_CURRENT_USER\Software\Classes\<scheme>\shell\open\command as "<recorder>" "%1".
  // Everything changed is put back when this object is destroyed.
  RecordingHandlers(const std::filesystem::path& folder, const std::vector<std::wstring>& schemes);
  ~RecordingHandlers();
  RecordingHandlers(const RecordingHandlers&) = delete;
  RecordingHandlers& operator=(const RecordingHandlers&) = delete;

  // One line per start of the recorder: its arguments after the program path, joined by
  // tabs, in the order the starts wrote them.
  std::vector<std::string> opened() const;

 private:
  std::filesystem::path log_;
  std::vector<std::unique_ptr<RegistryRestorer>> user_keys_;
  std::vector<std::unique_ptr<ClassesRootMirror>> root_views_;  // restored first
};

}  // namespace tavelmir::test
