// The cases every back end must pass (backend_contract_cases.cpp), run by each edition's
// test program on its own back ends: it instantiates them with INSTANTIATE_TEST_SUITE_P(
// Name, BackendContract, ::testing::Values(subject, ...), subject_name).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "config/app_context.h"
#include "config/window_declaration.h"
#include "platform/backend.h"
#include "platform/page/page_engine.h"

namespace tavelmir::testing {

// One back end under test, and what it needs to start and to build a window.
struct BackendSubject {
  std::string name;  // letters and digits: it names the instantiated cases
  // Called on the thread that will run the loop.
  std::function<std::unique_ptr<platform::Backend>()> make;
  std::function<config::AppContext()> context;
  // A hidden window the back end can build in the test's environment, with no network.
  std::function<config::WindowDeclaration()> window;
  // The engine that a window of the subject's carries its page's calls to; empty where the
  // test program cannot reach it (a back end in a module of its own).
  std::function<platform::PageEngine&(platform::NativeWindow&)> engine_of;
};

inline void PrintTo(const BackendSubject& subject, std::ostream* out) { *out << subject.name; }

inline std::string subject_name(const ::testing::TestParamInfo<BackendSubject>& info) {
  return info.param.name;
}

class BackendContract : public ::testing::TestWithParam<BackendSubject> {
 protected:
  const BackendSubject& subject() const { return GetParam(); }
};

}  // namespace tavelmir::testing
