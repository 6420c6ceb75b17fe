// The yardstick for the shell's start-up: the least a WebKitGTK program does to show a page,
// a GTK window whose only child is a web view with default settings loading one URL.
//
//   bare_webkit URL [CERTIFICATE.pem]
//
// The certificate, when given, is trusted for the URL's host (a local test service).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bare_webkit URL [CERTIFICATE.pem]\n");
    return 2;
  }
  gtk_init(&argc, &argv);
  WebKitWebContext* context = webkit_web_context_get_default();
  if (argc > 2) {
    GError* error = nullptr;
    GTlsCertificate* certificate = g_tls_certificate_new_from_file(argv[2], &error);
    if (certificate == nullptr) {
      std::fprintf(stderr, "bare_webkit: %s\n", error->message);
      g_error_free(error);
      return 1;
    }
    GUri* uri = g_uri_parse(argv[1], G_URI_FLAGS_NONE, nullptr);
    if (uri != nullptr) {
      webkit_web_context_allow_tls_certificate_for_host(context, certificate, g_uri_get_host(uri));
      g_uri_unref(uri);
    }
    g_object_unref(certificate);
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Bare WebKitGTK");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  GtkWidget* web_view = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(window), web_view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(web_view), argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
