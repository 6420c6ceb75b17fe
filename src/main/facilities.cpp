#include "main/facilities.h"

#include <memory>

#include "main/second_launch.h"
#include "services/deep_link_facility.h"
#include "services/opener_facility.h"
#include "services/single_instance_facility.h"

namespace tavelmir::shell {

void register_facilities(platform::AppBuilder& builder) {
  // The order is fixed: the single-instance facility decides before anything else is set
  // up, and facilities receive run events (exit among them) in this order.
  builder.facility(std::make_shared<services::SingleInstanceFacility>(on_second_launch));
  builder.facility(std::make_shared<services::DeepLinkFacility>());
  // 3. window-state, tracking size, position and maximised state in ".window-state.json",
  //    takes its place here.
  builder.facility(std::make_shared<services::OpenerFacility>());
}

}  // namespace tavelmir::shell
