#include "main/facilities.h"

#include <memory>
#include <string>

#include "main/second_launch.h"
#include "services/deep_link_facility.h"
#include "services/opener_facility.h"
#include "services/single_instance_facility.h"
#include "services/window_state_facility.h"
#include "services/window_state_file.h"

namespace tavelmir::shell {

void register_facilities(platform::AppBuilder& builder) {
  // The order is fixed: the single-instance facility decides before anything else is set
  // up, and facilities receive run events (exit among them) in this order.
  builder.facility(std::make_shared<services::SingleInstanceFacility>(on_second_launch));
  builder.facility(std::make_shared<services::DeepLinkFacility>());
  // Size, position and maximised state (aspects 7), in ".window-state.json".
  builder.facility(std::make_shared<services::WindowStateFacility>(
      services::GeometryAspects::shell_default(), std::string(services::WINDOW_STATE_FILE_NAME)));
  builder.facility(std::make_shared<services::OpenerFacility>());
}

}  // namespace tavelmir::shell
