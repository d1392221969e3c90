/// The sandbox services tests' fixture: a harness whose engine has the shipped settings (after a
/// test's changes) and the sandbox services, on an empty 1280x720 scene.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "platform/engine.h"
#include "platform/host/engine_host.h"
#include "platform/host/service_backends.h"
#include "platform/settings.h"
#include "services/sandbox_services.h"
#include "support/harness.h"

namespace test {

class SandboxTest : public ::testing::Test {
 protected:
  void begin(const std::function<void(eng::Settings&)>& tweak = {}) {
    unit.reset();
    harness.reset();
    HarnessOptions options;
    options.setup = [this, tweak](eng::Engine& e) {
      eng::SettingsResult r = eng::loadSettings(e.assetsDir(), {}, eng::serviceIdForms());
      ASSERT_TRUE(r.settings) << r.error;
      settings = *r.settings;
      if (tweak) tweak(settings);
      eng::host(e).device().setScreenSize(1280, 720);
      unit = eng::sandbox::provideSandboxServices(e, settings);
    };
    harness = std::make_unique<Harness>(options);
    ASSERT_TRUE(harness->loadJson("Empty", R"({"objects": []})"));
  }
  void TearDown() override {
    unit.reset();
    harness.reset();
  }

  /// Steps frames until `done`, for work that finishes on another thread; false after 5 s.
  bool waitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      harness->step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  Harness& h() { return *harness; }
  eng::Engine& engine() { return harness->engine(); }

  eng::Settings settings;
  std::shared_ptr<eng::sandbox::SandboxServices> unit;
  std::unique_ptr<Harness> harness;
};

}  // namespace test
