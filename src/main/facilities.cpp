#include "main/facilities.h"

namespace tavelmir::shell {

void register_facilities(platform::AppBuilder& builder) {
  // Each facility takes its place here as it is built, in this order:
  // 1. single-instance, with the hand-off callback on_second_launch;
  // 2. deep-link;
  // 3. window-state, tracking size, position and maximised state in ".window-state.json";
  // 4. opener.
  (void)builder;
}

}  // namespace tavelmir::shell
