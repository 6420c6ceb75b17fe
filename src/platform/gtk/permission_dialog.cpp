#include "platform/gtk/permission_dialog.h"

#include <memory>
#include <utility>

namespace tavelmir::platform::gtk {
namespace {

// Lives as long as the dialog: freed with its last signal handler.
struct Asking {
  std::function<void(QuestionAnswer)> answered;  // empty once called
};

QuestionAnswer answer_of(int response) {
  switch (response) {
    case GTK_RESPONSE_YES:
      return QuestionAnswer::Yes;
    case GTK_RESPONSE_NO:
      return QuestionAnswer::No;
    default:  // GTK_RESPONSE_DELETE_EVENT: Escape or the close box
      return QuestionAnswer::Dismissed;
  }
}

void on_response(GtkDialog* dialog, int response, gpointer data) {
  auto* asking = static_cast<Asking*>(data);
  if (auto answered = std::exchange(asking->answered, nullptr)) answered(answer_of(response));
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

gboolean deliver_dismissed(gpointer data) {
  std::unique_ptr<std::function<void(QuestionAnswer)>> answered(
      static_cast<std::function<void(QuestionAnswer)>*>(data));
  (*answered)(QuestionAnswer::Dismissed);
  return G_SOURCE_REMOVE;
}

void on_destroy(GtkWidget*, gpointer data) {
  // Destroyed with its window, which may be in the middle of its own destruction: the answer
  // comes from the loop afterwards.
  auto* asking = static_cast<Asking*>(data);
  if (auto answered = std::exchange(asking->answered, nullptr)) dismiss_later(std::move(answered));
}

void free_asking(gpointer data, GClosure*) { delete static_cast<Asking*>(data); }

}  // namespace

void dismiss_later(std::function<void(QuestionAnswer)> answered) {
  g_idle_add(deliver_dismissed, new std::function<void(QuestionAnswer)>(std::move(answered)));
}

Status ask_in_dialog(GtkWindow* parent, const Question& question,
                     std::function<void(QuestionAnswer)> answered) {
  if (parent == nullptr) return fail("the window has been destroyed");
  GtkWidget* dialog = gtk_message_dialog_new(
      parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", question.text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), question.title.c_str());
  if (!question.detail.empty()) {
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s",
                                             question.detail.c_str());
  }
  GtkWidget* no =
      gtk_dialog_add_button(GTK_DIALOG(dialog), question.no_label.c_str(), GTK_RESPONSE_NO);
  gtk_dialog_add_button(GTK_DIALOG(dialog), question.yes_label.c_str(), GTK_RESPONSE_YES);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_NO);

  auto* asking = new Asking{std::move(answered)};
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), asking);
  g_signal_connect_data(dialog, "destroy", G_CALLBACK(on_destroy), asking, free_asking,
                        G_CONNECT_DEFAULT);
  gtk_widget_show_all(dialog);
  // The labels can take the focus; the "no" button takes it, so Enter says no.
  gtk_widget_grab_focus(no);
  gtk_window_present(GTK_WINDOW(dialog));
  return {};
}

}  // namespace tavelmir::platform::gtk
