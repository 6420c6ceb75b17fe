#include "idna_facility.h"

namespace tavelmir::url::test {

IdnaFacility idna_facility() { return {"Windows IdnToAscii (normaliz.dll)", false}; }

bool unassigned_in_facility(char32_t) { return false; }

}  // namespace tavelmir::url::test
