#include <unicode/uchar.h>
#include <unicode/uvernum.h>

#include "idna_facility.h"

namespace tavelmir::url::test {

IdnaFacility idna_facility() {
  UVersionInfo unicode{};
  u_getUnicodeVersion(unicode);
  char version[U_MAX_VERSION_STRING_LENGTH] = {};
  u_versionToString(unicode, version);
  return {std::string("ICU ") + U_ICU_VERSION + " (Unicode " + version + ")", true};
}

bool unassigned_in_facility(char32_t code_point) {
  UVersionInfo age{};
  u_charAge(static_cast<UChar32>(code_point), age);
  return age[0] == 0 && age[1] == 0;
}

}  // namespace tavelmir::url::test
