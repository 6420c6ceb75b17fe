#include "platform/gtk/downloads.h"

#include <fcntl.h>
#include <libsoup/soup.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "platform/page/download_names.h"
#include "util/child_launch_linux.h"
#include "util/xdg_folders_linux.h"

namespace tavelmir::platform::gtk {
namespace {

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

// Program types GIO does not count as executable, though a desktop may run them (an ELF
// program made as a shared object; a Windows program where Wine is installed).
constexpr std::array<const char*, 5> PROGRAM_TYPES{
    "application/x-sharedlib", "application/x-pie-executable", "application/x-ms-dos-executable",
    "application/x-msdownload", "application/vnd.microsoft.portable-executable"};

// Whether the desktop would run the file rather than show it, by what GIO makes of its name
// and first bytes. GIO counts every text file as a possible script; an editor opens those,
// so a text type counts only when it is a program type as well (a shell script).
bool has_executable_content(const std::string& path) {
  const auto file = util::GObjectRef<GFile>::adopt(g_file_new_for_path(path.c_str()));
  const auto info = util::GObjectRef<GFileInfo>::adopt(
      g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE, G_FILE_QUERY_INFO_NONE,
                        nullptr, nullptr));
  const char* type = info ? g_file_info_get_content_type(info.get()) : nullptr;
  if (type == nullptr) return false;
  for (const char* program : PROGRAM_TYPES) {
    if (g_content_type_is_a(type, program)) return true;
  }
  if (!g_content_type_can_be_executable(type)) return false;
  return !g_content_type_is_a(type, "text/plain") ||
         g_content_type_is_a(type, "application/x-executable");
}

bool is_utf8(const std::string& path) { return g_utf8_validate(path.c_str(), -1, nullptr); }

// The Downloads folder, or the home folder when WebKit cannot write into it: WebKit takes a
// destination as text, so a folder whose name is not UTF-8 (named on an older system) gets
// nothing, and without a word.
std::optional<std::string> writable_download_folder() {
  if (auto folder = util::download_folder(); folder && is_utf8(*folder)) return folder;
  const char* home = g_getenv("HOME");
  if (home != nullptr && g_path_is_absolute(home) && is_utf8(home)) return std::string(home);
  return std::nullopt;
}

// A path as the user reads it, whatever its bytes.
std::string display_path(const std::string& path) {
  const util::GText name(g_filename_display_name(path.c_str()));
  return name ? name.get() : "";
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

Downloads::Downloads(WebKitWebContext* context, WebKitWebView* web_view, WindowPage& page,
                     DesktopNotifications& notifications)
    : context_(context), web_view_(web_view), page_(page), notifications_(notifications) {
  g_signal_connect(context_, "download-started", G_CALLBACK(on_started), this);
}

Downloads::~Downloads() {
  g_signal_handlers_disconnect_by_data(context_, this);
  notifications_.close(held_back_notice_);  // its action would start a download here
  for (auto& [download, active] : active_) {
    g_signal_handlers_disconnect_by_data(download, this);
    webkit_download_cancel(download);
    remove_file(active.temporary_path);
  }
}

void Downloads::on_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto* self = static_cast<Downloads*>(data);
  if (self->active_.contains(download)) return;  // started by download_for_user
  const bool admitted = self->starting_for_user_ || self->page_.admit_download();
  self->follow(download, !admitted);
}

void Downloads::follow(WebKitDownload* download, bool held_back) {
  if (!held_back) held_back_in_a_row_ = 0;
  active_.emplace(
      download,
      Active{util::GObjectRef<WebKitDownload>::retain(download), {}, {}, {}, held_back, false});
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), this);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), this);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), this);
}

// The user asked for it in a notice: it goes ahead whatever the limiter would say, under the
// name it had (a blob: URL alone names nothing).
void Downloads::download_for_user(const std::string& uri, const std::string& name) {
  starting_for_user_ = true;
  const auto download =
      util::GObjectRef<WebKitDownload>::adopt(webkit_web_view_download_uri(web_view_, uri.c_str()));
  starting_for_user_ = false;
  if (!download) return;
  // Followed already when the context told of it at once.
  if (!active_.contains(download.get())) follow(download.get(), false);
  active_.at(download.get()).name = name;
}

gboolean Downloads::on_decide_destination(WebKitDownload* download, const char* suggested,
                                          gpointer data) {
  auto* self = static_cast<Downloads*>(data);
  const auto found = self->active_.find(download);
  if (found == self->active_.end()) return FALSE;
  Active& active = found->second;
  if (active.name.empty()) {
    active.name = safe_download_name(suggested != nullptr ? suggested : "", request_uri(download));
  }
  if (active.held_back) {
    active.failed = true;
    self->notify_held_back(active.name, request_uri(download));
    webkit_download_cancel(download);
    return TRUE;
  }
  const auto folder = writable_download_folder();
  if (!folder) {
    active.failed = true;
    self->notify_failure(active.name, "there is no Downloads or home folder WebKit can write to");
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
  // A program is shown in its folder, never opened.
  const bool runnable = is_dangerous_download_name(final_name) || has_executable_content(path);
  std::vector<NotificationAction> actions{{"open", "Open"}, {"folder", "Show in folder"}};
  if (runnable) actions.erase(actions.begin());
  notifications_.show(
      DesktopNotification{"Downloaded " + final_name, display_path(path), std::move(actions)},
      [path, folder, runnable](const std::string& key) {
        const bool open = key == "open" || key == "default";
        if (key == "folder" || (open && runnable)) {
          open_with_default_handler(folder);
        } else if (open) {
          open_with_default_handler(path);
        }
      });
}

void Downloads::notify_held_back(const std::string& name, const std::string& uri) {
  // One notice at a time: a page looping over downloads replaces it, naming the latest.
  notifications_.close(held_back_notice_);
  std::string body = "The page started this download without you asking for it.";
  if (held_back_in_a_row_ == 1) body += " 1 earlier download was not saved either.";
  if (held_back_in_a_row_ > 1) {
    // Appended piece by piece: g++ 12 at -O3 warns falsely on " " + std::string.
    body += ' ';
    body += std::to_string(held_back_in_a_row_);
    body += " earlier downloads were not saved either.";
  }
  ++held_back_in_a_row_;
  held_back_notice_ = notifications_.show(
      DesktopNotification{"Download not saved: " + name, body, {{"download", "Download"}}},
      [this, uri, name](const std::string& key) {
        if (key == "download") download_for_user(uri, name);
      });
}

void Downloads::notify_failure(const std::string& name, const std::string& why) {
  notifications_.show(DesktopNotification{"Download failed: " + name, why, {}});
}

}  // namespace tavelmir::platform::gtk
