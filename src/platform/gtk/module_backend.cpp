#include "platform/gtk/module_backend.h"

#include <dlfcn.h>
#include <unistd.h>

#include <utility>

#include "platform/gtk/backend_module.h"

namespace tavelmir::platform::gtk {
namespace {

std::string loader_error() {
  const char* text = ::dlerror();
  return text != nullptr ? std::string(text) : std::string("unknown error");
}

std::string program_folder() {
  std::string path(4096, '\0');
  for (;;) {
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length < 0) return {};
    if (static_cast<std::size_t>(length) < path.size()) {
      path.resize(static_cast<std::size_t>(length));
      break;
    }
    if (path.size() > (1u << 20)) return {};
    path.resize(path.size() * 2);
  }
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return path.substr(0, slash);
}

}  // namespace

std::string backend_module_path() {
  const std::string folder = program_folder();
  if (folder.empty()) return {};
  return folder + "/" + TAVELMIR_BACKEND_MODULE_DIR + "/" + BACKEND_MODULE_FILE;
}

ModuleBackend::ModuleBackend(std::string module_path, std::string entry)
    : module_path_(std::move(module_path)),
      entry_(std::move(entry)),
      creating_thread_(std::this_thread::get_id()) {}

ModuleBackend::~ModuleBackend() = default;

Status ModuleBackend::init(const config::AppContext& context) {
  if (Backend* backend = loaded()) return backend->init(context);
  if (module_path_.empty()) {
    return fail("cannot load the GTK back end: the program's own path cannot be read");
  }
  // The module stays loaded until the process ends: GTK and WebKit register types and
  // start threads that cannot be taken back, so it is never closed.
  void* module = ::dlopen(module_path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) return fail("cannot load the GTK back end: " + loader_error());
  void* found = ::dlsym(module, entry_.c_str());
  if (found == nullptr) {
    return fail("cannot load the GTK back end: " + module_path_ + " has no " + entry_ +
                " (a module of another build?)");
  }
  const auto entry = reinterpret_cast<BackendModuleEntry>(found);
  std::unique_ptr<Backend> backend(entry());
  if (!backend) return fail("cannot load the GTK back end: " + module_path_ + " made none");
  if (auto ready = backend->init(context); !ready) return ready;

  std::lock_guard lock(mutex_);
  // Under the lock: a task posted from now on queues behind the ones that waited.
  for (auto& task : waiting_) backend->post(std::move(task));
  waiting_.clear();
  if (quit_status_) backend->quit(*quit_status_);
  loaded_ = std::move(backend);
  return {};
}

int ModuleBackend::run(std::function<void()> on_ready) {
  Backend* backend = loaded();
  if (backend == nullptr) return 1;
  return backend->run(std::move(on_ready));
}

void ModuleBackend::quit(int status) {
  std::lock_guard lock(mutex_);
  if (loaded_) return loaded_->quit(status);
  if (!quit_status_) quit_status_ = status;
}

void ModuleBackend::post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  if (loaded_) return loaded_->post(std::move(task));
  waiting_.push_back(std::move(task));
}

bool ModuleBackend::is_loop_thread() const {
  if (Backend* backend = loaded()) return backend->is_loop_thread();
  return std::this_thread::get_id() == creating_thread_;
}

Result<std::unique_ptr<NativeWindow>> ModuleBackend::create_window(
    const config::WindowDeclaration& declaration, const config::AppContext& context,
    NativeWindowCallbacks callbacks) {
  Backend* backend = loaded();
  if (backend == nullptr) return fail("the GTK back end is not initialised");
  return backend->create_window(declaration, context, std::move(callbacks));
}

Result<std::vector<Monitor>> ModuleBackend::monitors() const {
  Backend* backend = loaded();
  if (backend == nullptr) return fail("the GTK back end is not initialised");
  return backend->monitors();
}

std::string ModuleBackend::engine_version() const {
  Backend* backend = loaded();
  return backend != nullptr ? backend->engine_version() : std::string();
}

Backend* ModuleBackend::loaded() const {
  std::lock_guard lock(mutex_);
  return loaded_.get();
}

}  // namespace tavelmir::platform::gtk
