// What the conformance test needs to know about the IDNA facility of this edition.
#pragma once

#include <string>

namespace tavelmir::url::test {

struct IdnaFacility {
  std::string description;  // name and Unicode version, for the printed figures
  // Whether every result that needs non-ASCII IDNA processing must match the data.
  // The Windows facility differs from UTS #46 in known ways (see docs/url.md), so there
  // those cases are counted and printed, not asserted.
  bool conforms_to_uts46 = false;
};

IdnaFacility idna_facility();

// True when the facility's Unicode data has not assigned `code_point` yet (DerivedAge
// "unassigned"; noncharacters and private use count as assigned). Always false where
// the facility's data cannot be queried.
bool unassigned_in_facility(char32_t code_point);

}  // namespace tavelmir::url::test
