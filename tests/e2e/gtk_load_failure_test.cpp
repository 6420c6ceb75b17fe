// The cause the own page names for each error WebKitGTK reports for a main-frame load that
// got no response.
#include <gtest/gtest.h>

#include "platform/gtk/offline_page.h"
#include "util/handles_linux.h"

namespace tavelmir::platform::gtk {
namespace {

TEST(GtkLoadFailure, EachErrorNamesTheCauseAUserCanActOn) {
  const struct {
    const char* what;
    GQuark domain;
    int code;
    bool tls_reported;
    LoadFailure failure;
  } cases[] = {
      {"refused", G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, false, LoadFailure::NotAnswering},
      {"timed out", G_IO_ERROR, G_IO_ERROR_TIMED_OUT, false, LoadFailure::NotAnswering},
      {"reset", G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED, false, LoadFailure::NotAnswering},
      {"network unreachable", G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE, false,
       LoadFailure::NoNetwork},
      {"host unreachable", G_IO_ERROR, G_IO_ERROR_HOST_UNREACHABLE, false, LoadFailure::NoNetwork},
      {"name not found", G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, false,
       LoadFailure::NoNetwork},
      {"name lookup failed", G_RESOLVER_ERROR, G_RESOLVER_ERROR_TEMPORARY_FAILURE, false,
       LoadFailure::NoNetwork},
      {"proxy failed", G_IO_ERROR, G_IO_ERROR_PROXY_FAILED, false, LoadFailure::Proxy},
      {"proxy wants a password", G_IO_ERROR, G_IO_ERROR_PROXY_NEED_AUTH, false, LoadFailure::Proxy},
      {"bad certificate", G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, false,
       LoadFailure::Certificate},
      {"handshake", G_TLS_ERROR, G_TLS_ERROR_HANDSHAKE, false, LoadFailure::Certificate},
      // WebKit's own error after load-failed-with-tls-errors: the certificate is the cause.
      {"certificate reported first", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FAILED, true,
       LoadFailure::Certificate},
      {"transport", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_TRANSPORT, false,
       LoadFailure::NotAnswering},
  };
  for (const auto& c : cases) {
    const util::GErrorOwner error(g_error_new_literal(c.domain, c.code, c.what));
    EXPECT_EQ(load_failure_of(error.get(), c.tls_reported), c.failure) << c.what;
  }
  EXPECT_EQ(load_failure_of(nullptr, false), LoadFailure::NotAnswering);
}

}  // namespace
}  // namespace tavelmir::platform::gtk
