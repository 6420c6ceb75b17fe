// tavelmir-shortcut LINK TARGET IDENTIFIER
//
// Makes the shortcut LINK (.lnk) to the program TARGET, started in its folder with its own
// icon, carrying IDENTIFIER as its System.AppUserModel.ID, the same identity the program
// gives its process, so the taskbar files the running window under the shortcut. The
// installer runs it; it ends with 0 once the shortcut is in place, else 1 with the reason
// on stderr.
#include <windows.h>
// After windows.h.
#include <objbase.h>
#include <propidl.h>
#include <propsys.h>
#include <shobjidl.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "installer/shell_link_app_id.h"
#include "platform/win32/com_ptr.h"
#include "util/handles_win.h"
#include "util/system_error.h"
#include "util/text_win.h"

namespace {

using tavelmir::fail;
using tavelmir::Status;
using tavelmir::platform::win32::ComPtr;
namespace util = tavelmir::util;

// System.AppUserModel.ID: {9F4C2855-9F79-4B39-A8D0-E1D42DE1D5F3}, 5.
constexpr PROPERTYKEY APP_USER_MODEL_ID_KEY = {
    {0x9F4C2855, 0x9F79, 0x4B39, {0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3}}, 5};

Status checked(HRESULT result, const char* what) {
  if (FAILED(result)) return fail(util::system_error(what, result));
  return {};
}

// Through the shell, as Windows itself keeps shortcuts.
Status save_through_the_shell(const std::filesystem::path& link,
                              const std::filesystem::path& target, const std::wstring& identifier) {
  ComPtr<IShellLinkW> shell_link;
  if (auto made =
          checked(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(shell_link.put())),
                  "cannot make a shell link");
      !made) {
    return made;
  }
  for (const auto& [result, what] :
       {std::pair{shell_link->SetPath(target.c_str()), "cannot set the shortcut's target"},
        std::pair{shell_link->SetWorkingDirectory(target.parent_path().c_str()),
                  "cannot set the shortcut's folder"},
        std::pair{shell_link->SetIconLocation(target.c_str(), 0),
                  "cannot set the shortcut's icon"}}) {
    if (auto set = checked(result, what); !set) return set;
  }
  ComPtr<IPropertyStore> properties;
  if (SUCCEEDED(shell_link->QueryInterface(IID_IPropertyStore,
                                           reinterpret_cast<void**>(properties.put())))) {
    PROPVARIANT value{};
    value.vt = VT_LPWSTR;
    value.pwszVal = const_cast<wchar_t*>(identifier.c_str());
    if (auto set = checked(properties->SetValue(APP_USER_MODEL_ID_KEY, value),
                           "cannot set the shortcut's application identity");
        !set) {
      return set;
    }
    if (auto committed = checked(properties->Commit(), "cannot keep the shortcut's properties");
        !committed) {
      return committed;
    }
  }
  ComPtr<IPersistFile> file;
  if (auto got = checked(
          shell_link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.put())),
          "the shell link cannot be saved");
      !got) {
    return got;
  }
  return checked(file->Save(link.c_str(), TRUE), "cannot save the shortcut");
}

// A shell that accepts the property without writing it (Wine's) gets the property store
// block added to the file: written beside it, then moved over it in one step.
Status ensure_identity_in_file(const std::filesystem::path& link, const std::wstring& identifier) {
  std::vector<std::uint8_t> bytes;
  {
    std::ifstream in(link, std::ios::binary);
    if (!in) return fail("cannot read the shortcut back");
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::u16string wanted(identifier.begin(), identifier.end());
  auto updated = tavelmir::installer::with_app_user_model_id(bytes, wanted);
  if (!updated) return fail(updated.error());
  if (*updated == bytes) return {};
  std::filesystem::path temporary = link;
  temporary += L".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(updated->data()),
              static_cast<std::streamsize>(updated->size()));
    if (!out.flush()) return fail("cannot write the shortcut");
  }
  if (!MoveFileExW(temporary.c_str(), link.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    DeleteFileW(temporary.c_str());
    return fail(util::system_error("cannot replace the shortcut", error));
  }
  return {};
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    std::fputs("usage: tavelmir-shortcut LINK TARGET IDENTIFIER\n", stderr);
    return 1;
  }
  const std::filesystem::path link = argv[1];
  const std::filesystem::path target = argv[2];
  const std::wstring identifier = argv[3];
  const util::ComInitialization com(COINIT_APARTMENTTHREADED);
  // Made anew: an older shortcut's properties do not carry over.
  DeleteFileW(link.c_str());
  Status made = save_through_the_shell(link, target, identifier);
  if (made) made = ensure_identity_in_file(link, identifier);
  if (!made) {
    std::fprintf(stderr, "tavelmir-shortcut: %s\n", made.error().message.c_str());
    return 1;
  }
  return 0;
}
