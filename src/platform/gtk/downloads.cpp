#include "platform/gtk/downloads.h"

#include <fcntl.h>
#include <libsoup/soup.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/download_names.h"
#include "util/child_launch_linux.h"
#include "util/xdg_folders_linux.h"

namespace tavelmir::platform::gtk {
namespace {

using Clock = DownloadLimiter::Clock;

// How long a navigation the user asked for vouches for the download it turns into, and how
// many such navigations are remembered.
constexpr auto GESTURE_LIFETIME = std::chrono::seconds(30);
constexpr std::size_t MAX_GESTURES = 16;

// Enough numbered names to get past any folder a person keeps.
constexpr unsigned MAX_NUMBERED_NAMES = 10000;

std::string request_uri(WebKitDownload* download) {
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
  return uri != nullptr ? uri : "";
}

std::string random_token() {
  char token[9];
  g_snprintf(token, sizeof token, "%08x", g_random_int());
  return token;
}

std::string in_folder(const std::string& folder, const std::string& name) {
  return folder + G_DIR_SEPARATOR_S + name;
}

void remove_file(const std::string& path) {
  if (!path.empty()) static_cast<void>(::unlink(path.c_str()));
}

// A downloaded file is data: whatever mode it was made with, nobody may run it.
void drop_execute_bits(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    static_cast<void>(::chmod(path.c_str(), info.st_mode & ~(S_IXUSR | S_IXGRP | S_IXOTH) & 07777));
  }
}

// Renames without replacing: fails with EEXIST when `to` exists, checked by the kernel at
// the moment of the rename. File systems without RENAME_NOREPLACE get a hard link, which
// never replaces either, and the old name's removal.
int rename_without_replacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  static_cast<void>(::unlink(from.c_str()));
  return 0;
}

void open_with_default_handler(const std::string& path) {
  const util::GText uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  if (!uri) return;
  util::GErrorOwner error;
  const auto context = util::child_launch_context();
  if (!g_app_info_launch_default_for_uri(uri.get(), context.get(), error.out())) {
    g_printerr("tavelmir: cannot open %s: %s\n", path.c_str(), error.message().c_str());
  }
}

}  // namespace

bool is_download_response(WebKitResponsePolicyDecision* decision) {
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
  if (response == nullptr) return false;
  // No content, or not the final answer: nothing to save.
  const guint status = webkit_uri_response_get_status_code(response);
  if (status == 204 || status == 205 || (status >= 100 && status < 200) ||
      (status >= 300 && status < 400)) {
    return false;
  }
  if (!webkit_response_policy_decision_is_mime_type_supported(decision)) return true;
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  if (headers == nullptr) return false;
  char* disposition = nullptr;
  GHashTable* parameters = nullptr;
  const bool parsed =
      soup_message_headers_get_content_disposition(headers, &disposition, &parameters) != FALSE;
  const util::GText owned_disposition(disposition);
  const std::unique_ptr<GHashTable, util::FreeWith<g_hash_table_destroy>> owned_parameters(
      parameters);
  return parsed && g_ascii_strcasecmp(disposition, "attachment") == 0;
}

Downloads::Downloads(WebKitWebContext* context, WebKitWebView* web_view,
                     DesktopNotifications& notifications)
    : context_(context), web_view_(web_view), notifications_(notifications) {
  g_signal_connect(context_, "download-started", G_CALLBACK(on_started), this);
  // Only watches: the navigation hooks, connected before, decide.
  g_signal_connect(web_view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
}

Downloads::~Downloads() {
  g_signal_handlers_disconnect_by_data(context_, this);
  g_signal_handlers_disconnect_by_data(web_view_, this);
  for (auto& [download, active] : active_) {
    g_signal_handlers_disconnect_by_data(download, this);
    webkit_download_cancel(download);
    remove_file(active.temporary_path);
  }
}

gboolean Downloads::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  if (!webkit_navigation_action_is_user_gesture(action)) return FALSE;
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
  if (uri == nullptr) return FALSE;
  auto& gestures = static_cast<Downloads*>(data)->gestures_;
  gestures.emplace_back(uri, Clock::now());
  if (gestures.size() > MAX_GESTURES) gestures.pop_front();
  return FALSE;
}

bool Downloads::started_by_gesture(const char* uri) {
  const auto now = Clock::now();
  for (auto it = gestures_.begin(); it != gestures_.end(); ++it) {
    if (it->first == uri && now - it->second < GESTURE_LIFETIME) {
      gestures_.erase(it);  // one gesture, one download
      return true;
    }
  }
  return false;
}

void Downloads::on_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto* self = static_cast<Downloads*>(data);
  const std::string uri = request_uri(download);
  if (!self->limiter_.admit(self->started_by_gesture(uri.c_str()), Clock::now())) {
    g_printerr("tavelmir: a download the page started by itself was refused (%s)\n", uri.c_str());
    webkit_download_cancel(download);
    return;
  }
  self->active_.emplace(download,
                        Active{util::GObjectRef<WebKitDownload>::retain(download), {}, {}, {}});
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), self);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), self);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), self);
}

gboolean Downloads::on_decide_destination(WebKitDownload* download, const char* suggested,
                                          gpointer data) {
  auto* self = static_cast<Downloads*>(data);
  const auto found = self->active_.find(download);
  if (found == self->active_.end()) return FALSE;
  Active& active = found->second;
  active.name = safe_download_name(suggested != nullptr ? suggested : "", request_uri(download));
  const auto folder = util::download_folder();
  if (!folder) {
    active.failed = true;
    self->notify_failure(active.name, "there is no Downloads or home folder");
    webkit_download_cancel(download);
    return TRUE;
  }
  active.folder = *folder;
  active.temporary_path =
      in_folder(active.folder, temporary_download_name(active.name, random_token()));
  const util::GText uri(g_filename_to_uri(active.temporary_path.c_str(), nullptr, nullptr));
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, uri.get());
  return TRUE;
}

void Downloads::on_failed(WebKitDownload* download, GError* error, gpointer data) {
  auto* self = static_cast<Downloads*>(data);
  const auto found = self->active_.find(download);
  if (found == self->active_.end()) return;
  Active& active = found->second;
  remove_file(active.temporary_path);
  if (active.failed) return;  // told already
  active.failed = true;
  if (!g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
    const std::string name = active.name.empty() ? request_uri(download) : active.name;
    self->notify_failure(name, error != nullptr ? error->message : "unknown error");
  }
}

void Downloads::on_finished(WebKitDownload* download, gpointer data) {
  auto* self = static_cast<Downloads*>(data);
  const auto found = self->active_.find(download);
  if (found == self->active_.end()) return;
  // Keep the download referenced until its handlers are gone.
  const auto keep = found->second.download;
  if (!found->second.failed) self->complete(found->second);
  g_signal_handlers_disconnect_by_data(download, self);
  self->active_.erase(found);
}

void Downloads::complete(Active& active) {
  drop_execute_bits(active.temporary_path);
  int error = EEXIST;
  std::string final_name;
  for (unsigned n = 0; n < MAX_NUMBERED_NAMES && error == EEXIST; ++n) {
    final_name = numbered_download_name(active.name, n);
    error = rename_without_replacing(active.temporary_path, in_folder(active.folder, final_name));
  }
  if (error != 0) {
    remove_file(active.temporary_path);
    notify_failure(active.name, std::strerror(error));
    return;
  }
  const std::string path = in_folder(active.folder, final_name);
  const std::string folder = active.folder;
  notifications_.show(
      DesktopNotification{
          "Downloaded " + final_name, path, {{"open", "Open"}, {"folder", "Show in folder"}}},
      [path, folder](const std::string& key) {
        if (key == "open" || key == "default") open_with_default_handler(path);
        if (key == "folder") open_with_default_handler(folder);
      });
}

void Downloads::notify_failure(const std::string& name, const std::string& why) {
  notifications_.show(DesktopNotification{"Download failed: " + name, why, {}});
}

}  // namespace tavelmir::platform::gtk
