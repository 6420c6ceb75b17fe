#include "navigation/deep_link_intake.h"

#include <string>

#include "navigation/deep_link_router.h"
#include "services/deep_link_facility.h"
#include "services/new_url_payload.h"

namespace tavelmir::navigation {

void on_new_url_event(const platform::App& app, const platform::AppEvent& event) {
  const auto links = services::decode_new_url_payload(event.payload);
  if (!links) return;
  for (const auto& link : *links) open_deep_link(app, link);
}

Status intake_deep_links(platform::App& app) {
  // The listener belongs to the application, so it holds it weakly (see main_window.cpp).
  app.listen(std::string(services::NEW_URL_EVENT),
             [weak = app.downgrade()](const platform::AppEvent& event) {
               if (const auto running = weak.lock()) on_new_url_event(*running, event);
             });
  const auto deep_links = app.facility<services::DeepLinkFacility>();
  if (!deep_links) return {};  // no deep-link facility registered: no launch links
  if (const auto links = deep_links->current_links()) {
    for (const auto& link : *links) open_deep_link(app, link);
  }
  return {};
}

}  // namespace tavelmir::navigation
