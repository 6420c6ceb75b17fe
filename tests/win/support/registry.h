// Reading, writing and restoring registry trees in tests.
#pragma once

#include <windows.h>

#include <compare>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavelmir::test {

struct RegistryValue {
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
  friend bool operator==(const RegistryValue&, const RegistryValue&) = default;
};

// Every key of a tree by its path below the tree's root ("" for the root key itself,
// "shell", "shell\open", ...), each with its values by name ("" for the default value).
using RegistryTree = std::map<std::wstring, std::map<std::wstring, RegistryValue>>;

// A REG_SZ value holding `text` with its terminating NUL, as Windows stores strings.
RegistryValue string_value(std::wstring_view text);

// The entries that register the tavelmir identifier's scheme for the program at `executable`:
// three keys with values (the scheme's, DefaultIcon, shell\open\command), four string
// values, and the two keys on the way to the command.
RegistryTree expected_scheme_entries(const std::wstring& executable);

// The tree at root\path, or none when the key does not exist. `view` is 0 or one of
// KEY_WOW64_32KEY / KEY_WOW64_64KEY.
std::optional<RegistryTree> read_registry_tree(HKEY root, const std::wstring& path,
                                               REGSAM view = 0);
bool registry_key_exists(HKEY root, const std::wstring& path, REGSAM view = 0);

// Deletes root\path with everything below it; nothing happens when it does not exist.
void delete_registry_tree(HKEY root, const std::wstring& path);
// Creates root\path and writes the tree below it (on top of what is there).
bool write_registry_tree(HKEY root, const std::wstring& path, const RegistryTree& tree);

// Readable text of a tree for failure messages.
std::string describe(const std::optional<RegistryTree>& tree);

// Remembers root\path and puts it back as it was (or removes it) when destroyed.
class RegistryRestorer {
 public:
  RegistryRestorer(HKEY root, std::wstring path);
  ~RegistryRestorer();
  RegistryRestorer(const RegistryRestorer&) = delete;
  RegistryRestorer& operator=(const RegistryRestorer&) = delete;

 private:
  HKEY root_;
  std::wstring path_;
  std::optional<RegistryTree> saved_;
};

// Windows shows HKEY_CURRENT_USER\Software\Classes through HKEY_CLASSES_ROOT, over the
// machine's classes. Wine 8 does not: its HKEY_CLASSES_ROOT is the machine's classes
// alone. Probed once with a throw-away key.
bool classes_root_shows_user_classes();

// Makes a per-user class written under HKEY_CURRENT_USER\Software\Classes\<name> visible
// through HKEY_CLASSES_ROOT too, the way Windows does: where the system does not merge the
// two views (Wine), the user's keys and values are written over HKEY_CLASSES_ROOT\<name>,
// which is put back as it was when this object is destroyed.
class ClassesRootMirror {
 public:
  explicit ClassesRootMirror(std::wstring name);
  ~ClassesRootMirror();
  ClassesRootMirror(const ClassesRootMirror&) = delete;
  ClassesRootMirror& operator=(const ClassesRootMirror&) = delete;

 private:
  std::optional<RegistryRestorer> restorer_;
};

}  // namespace tavelmir::test
