#include "support/registry.h"

#include <cstdio>
#include <utility>

#include "util/handles_win.h"

namespace tavelmir::test {
namespace {

std::wstring join(const std::wstring& path, const std::wstring& name) {
  return path.empty() ? name : path + L"\\" + name;
}

bool read_key(HKEY key, const std::wstring& relative, REGSAM view, RegistryTree& tree) {
  DWORD subkeys = 0, longest_subkey = 0, values = 0, longest_name = 0, largest_data = 0;
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, &longest_subkey, nullptr, &values,
                       &longest_name, &largest_data, nullptr, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  auto& entries = tree[relative];
  for (DWORD i = 0; i < values; ++i) {
    std::wstring name(longest_name + 1, L'\0');
    DWORD name_length = longest_name + 1;
    RegistryValue value;
    value.data.resize(largest_data);
    DWORD size = largest_data;
    if (RegEnumValueW(key, i, name.data(), &name_length, nullptr, &value.type, value.data.data(),
                      &size) != ERROR_SUCCESS) {
      return false;
    }
    name.resize(name_length);
    value.data.resize(size);
    entries[name] = std::move(value);
  }
  for (DWORD i = 0; i < subkeys; ++i) {
    std::wstring name(longest_subkey + 1, L'\0');
    DWORD name_length = longest_subkey + 1;
    if (RegEnumKeyExW(key, i, name.data(), &name_length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      return false;
    }
    name.resize(name_length);
    util::UniqueKey child;
    if (RegOpenKeyExW(key, name.c_str(), 0, KEY_READ | view, child.put()) != ERROR_SUCCESS) {
      return false;
    }
    if (!read_key(child.get(), join(relative, name), view, tree)) return false;
  }
  return true;
}

std::string narrow(std::wstring_view wide) {
  std::string text;
  for (const wchar_t c : wide) {
    if (c >= 0x20 && c < 0x7F) {
      text += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
      text += escaped;
    }
  }
  return text;
}

std::string describe_value(const RegistryValue& value) {
  std::string text =
      "type " + std::to_string(value.type) + ", " + std::to_string(value.data.size()) + " bytes";
  if (value.type == REG_SZ || value.type == REG_EXPAND_SZ) {
    std::wstring wide(value.data.size() / sizeof(wchar_t), L'\0');
    std::copy(value.data.begin(), value.data.begin() + wide.size() * sizeof(wchar_t),
              reinterpret_cast<BYTE*>(wide.data()));
    text += ": \"" + narrow(wide) + "\"";
  }
  return text;
}

}  // namespace

RegistryValue string_value(std::wstring_view text) {
  RegistryValue value;
  value.type = REG_SZ;
  const auto* bytes = reinterpret_cast<const BYTE*>(text.data());
  value.data.assign(bytes, bytes + text.size() * sizeof(wchar_t));
  value.data.resize(value.data.size() + sizeof(wchar_t), 0);
  return value;
}

std::optional<RegistryTree> read_registry_tree(HKEY root, const std::wstring& path, REGSAM view) {
  util::UniqueKey key;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, key.put()) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  RegistryTree tree;
  if (!read_key(key.get(), L"", view, tree)) return std::nullopt;
  return tree;
}

bool registry_key_exists(HKEY root, const std::wstring& path, REGSAM view) {
  util::UniqueKey key;
  return RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, key.put()) == ERROR_SUCCESS;
}

void delete_registry_tree(HKEY root, const std::wstring& path) {
  RegDeleteTreeW(root, path.c_str());
  RegDeleteKeyW(root, path.c_str());  // in case the tree call left the key itself
}

bool write_registry_tree(HKEY root, const std::wstring& path, const RegistryTree& tree) {
  // Parents come before their children in the map's order.
  for (const auto& [relative, values] : tree) {
    util::UniqueKey key;
    if (RegCreateKeyExW(root, join(path, relative).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_READ | KEY_WRITE, nullptr, key.put(), nullptr) != ERROR_SUCCESS) {
      return false;
    }
    for (const auto& [name, value] : values) {
      if (RegSetValueExW(key.get(), name.empty() ? nullptr : name.c_str(), 0, value.type,
                         value.data.data(),
                         static_cast<DWORD>(value.data.size())) != ERROR_SUCCESS) {
        return false;
      }
    }
  }
  return true;
}

std::string describe(const std::optional<RegistryTree>& tree) {
  if (!tree) return "<no key>\n";
  std::string text;
  for (const auto& [relative, values] : *tree) {
    text += "[" + narrow(relative) + "]\n";
    for (const auto& [name, value] : values) {
      text += "  " + (name.empty() ? std::string("@") : "\"" + narrow(name) + "\"") + " = " +
              describe_value(value) + "\n";
    }
  }
  return text;
}

RegistryRestorer::RegistryRestorer(HKEY root, std::wstring path)
    : root_(root), path_(std::move(path)), saved_(read_registry_tree(root_, path_)) {}

RegistryRestorer::~RegistryRestorer() {
  delete_registry_tree(root_, path_);
  if (saved_) write_registry_tree(root_, path_, *saved_);
}

bool classes_root_shows_user_classes() {
  static const bool merged = [] {
    const std::wstring name = L"tavelmir-classes-probe-" + std::to_wstring(GetCurrentProcessId());
    const std::wstring user_key = L"Software\\Classes\\" + name;
    util::UniqueKey key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, user_key.c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                        KEY_READ | KEY_WRITE, nullptr, key.put(), nullptr) != ERROR_SUCCESS) {
      return false;
    }
    const bool seen = registry_key_exists(HKEY_CLASSES_ROOT, name);
    delete_registry_tree(HKEY_CURRENT_USER, user_key);
    return seen;
  }();
  return merged;
}

ClassesRootMirror::ClassesRootMirror(std::wstring name) {
  if (classes_root_shows_user_classes()) return;
  const auto user = read_registry_tree(HKEY_CURRENT_USER, L"Software\\Classes\\" + name);
  restorer_.emplace(HKEY_CLASSES_ROOT, name);
  // The user's values over the machine's, as in the merged view.
  if (user) write_registry_tree(HKEY_CLASSES_ROOT, name, *user);
}

ClassesRootMirror::~ClassesRootMirror() = default;

RegistryTree expected_scheme_entries(const std::wstring& executable) {
  return {
      {L"",
       {{L"", string_value(L"URL:app.tavelmir.desktop protocol")},
        {L"URL Protocol", string_value(L"")}}},
      {L"DefaultIcon", {{L"", string_value(executable + L",0")}}},
      {L"shell", {}},
      {L"shell\\open", {}},
      {L"shell\\open\\command", {{L"", string_value(L"\"" + executable + L"\" \"%1\"")}}},
  };
}

}  // namespace tavelmir::test
