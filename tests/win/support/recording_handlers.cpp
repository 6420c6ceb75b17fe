#include "support/recording_handlers.h"

#include "support/test_files.h"

namespace tavelmir::test {

RecordingHandlers::RecordingHandlers(const std::filesystem::path& folder,
                                     const std::vector<std::wstring>& schemes) {
  const std::filesystem::path recorder = folder / "url-recorder.exe";
  std::filesystem::copy_file(TAVELMIR_URL_RECORDER_EXE, recorder,
                             std::filesystem::copy_options::overwrite_existing);
  log_ = folder / "url-recorder.log";  // the recorder writes beside itself
  const std::wstring command = L"\"" + recorder.wstring() + L"\" \"%1\"";
  for (const std::wstring& scheme : schemes) {
    const std::wstring key = L"Software\\Classes\\" + scheme;
    user_keys_.push_back(std::make_unique<RegistryRestorer>(HKEY_CURRENT_USER, key));
    write_registry_tree(HKEY_CURRENT_USER, key,
                        {{L"shell\\open\\command", {{L"", string_value(command)}}}});
    // ShellExecuteExW finds a scheme's handler through HKEY_CLASSES_ROOT. Windows shows the
    // per-user key there; Wine 8 reads only the machine's classes, where every http, https
    // and mailto link goes to winebrowser.exe and on to the host's browser. The mirror
    // writes the same command there while the test runs, so that Wine starts the recorder
    // exactly as Windows would.
    root_views_.push_back(std::make_unique<ClassesRootMirror>(scheme));
  }
}

RecordingHandlers::~RecordingHandlers() {
  root_views_.clear();
  user_keys_.clear();
}

std::vector<std::string> RecordingHandlers::opened() const { return read_lines(log_); }

}  // namespace tavelmir::test
