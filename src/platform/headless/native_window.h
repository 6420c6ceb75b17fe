// A native window of the headless back end: its requests go to the world's log and state.
#pragma once

#include <memory>
#include <string>

#include "config/app_context.h"
#include "config/window_declaration.h"
#include "platform/backend.h"
#include "platform/headless/headless_world.h"
#include "platform/headless/page_engine.h"
#include "platform/page/window_page.h"

namespace tavelmir::platform::headless {

class HeadlessWindow final : public NativeWindow {
 public:
  // A window the world has added already; its page lives as long as it does.
  HeadlessWindow(std::shared_ptr<HeadlessWorld> world, const config::WindowDeclaration& declaration,
                 const config::AppContext& app);

  Status show() override;
  Status unminimize() override;
  Status set_focus() override;
  Status activate(const std::string& activation_token) override;
  Status navigate(const url::Url& url) override;
  Status set_position(PhysicalPosition outer_position) override;
  Status set_size(PhysicalSize inner_size) override;
  Status maximize() override;
  Status close() override;
  Status ask(const Question& question, std::function<void(QuestionAnswer)> answered) override;
  Result<bool> is_minimized() const override;
  Result<bool> is_maximized() const override;
  Result<bool> is_visible() const override;
  Result<PhysicalSize> inner_size() const override;
  Result<PhysicalPosition> outer_position() const override;

  // The engine the window's page drives (platform/page/page_engine.h), for the back ends'
  // contract tests.
  PageEngine& page_engine() { return engine_; }

 private:
  // Records the request and, unless it is scripted to fail, applies the change.
  Status change(std::string_view verb, std::string_view argument,
                const std::function<void(WindowState&)>& apply);
  template <class T>
  Result<T> read(std::string_view verb, T (*pick)(const WindowState&)) const;

  std::shared_ptr<HeadlessWorld> world_;
  std::string label_;
  HeadlessPageEngine engine_;
  std::shared_ptr<WindowPage> page_;  // the world holds it weakly
};

}  // namespace tavelmir::platform::headless
