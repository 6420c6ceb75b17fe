#include "platform/page/offline_page.h"

#include "platform/page/html_text.h"

namespace tavelmir::platform {

std::string_view failure_words(LoadFailure failure) {
  switch (failure) {
    case LoadFailure::NoNetwork:
      return "This computer is not connected to a network.";
    case LoadFailure::NotAnswering:
      return "The service is not answering.";
    case LoadFailure::Certificate:
      return "The connection is not private: there is a problem with the service's "
             "certificate.";
    case LoadFailure::Proxy:
      return "The proxy server is not answering.";
  }
  return "The service is not answering.";
}

std::string offline_page_html(std::string_view service_name, LoadFailure failure,
                              std::string_view retry_url) {
  const std::string name = html_escaped(service_name);
  // A certificate problem is not fixed by waiting for the network.
  const std::string_view next = failure == LoadFailure::Certificate
                                    ? "It will be tried again now and then."
                                    : "It will be tried again as soon as the connection is back.";
  return "<!DOCTYPE html>\n"
         "<html lang=\"" +
         std::string(OWN_PAGE_LANGUAGE) + "\"><head>" + std::string(OWN_PAGE_META) +
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none';"
         " style-src 'unsafe-inline'\">\n"
         "<title>" +
         name +
         "</title>\n"
         "<style>\n" +
         std::string(OWN_PAGE_STYLE) +
         "</style></head>\n"
         "<body><main>\n"
         "<h1>" +
         name +
         " cannot be reached</h1>\n"
         "<p id=\"cause\">" +
         html_escaped(failure_words(failure)) + "</p>\n<p>" + std::string(next) +
         "</p>\n"
         "<a id=\"retry\" href=\"" +
         html_escaped(retry_url) +
         "\">Retry</a>\n"
         "</main></body></html>\n";
}

}  // namespace tavelmir::platform
