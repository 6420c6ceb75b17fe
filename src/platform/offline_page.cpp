#include "platform/offline_page.h"

#include "platform/html_text.h"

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
         "<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none';"
         " style-src 'unsafe-inline'\">\n"
         "<title>" +
         name +
         "</title>\n"
         "<style>\n"
         "body { margin: 0; height: 100vh; display: flex; align-items: center;"
         " justify-content: center; background: #0d0e16; color: #e8e9f0;"
         " font: 16px/1.5 sans-serif; }\n"
         "main { max-width: 32em; padding: 2em; text-align: center; }\n"
         "a { display: inline-block; margin-top: 1em; padding: 0.75em 1.5em;"
         " border-radius: 0.5em; background: #3d6cf0; color: #ffffff;"
         " text-decoration: none; font-weight: bold; }\n"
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
