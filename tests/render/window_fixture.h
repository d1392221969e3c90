/// A hidden SDL window with its engine in a fresh data folder, for tests that need real OpenGL.
/// Without a display (run under xvfb-run) the test is skipped. Every test also checks that the
/// frames it drew raised no OpenGL error.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine.h"
#include "platform/host/log_capture.h"
#include "platform/host/window.h"
#include "platform/log.h"
#include "render/gl_renderer.h"
#include "support/temp_dir.h"

namespace test {

class WindowFixture : public ::testing::Test {
 protected:
  /// Opens the window; skips the test when there is no display or no GL context.
  void openWindow(int width, int height, bool gles = false) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
    eng::setLogEcho(false);
    eng::EngineConfig cfg;
    cfg.dataDir = dir_;
    cfg.headless = false;
    engine_ = std::make_unique<eng::Engine>(cfg);
    render::WindowOptions o;
    o.width = width, o.height = height, o.hidden = true, o.vsync = false, o.gles = gles;
    window_ = render::makeWindow(*engine_, o);
    if (!window_) GTEST_SKIP() << "no OpenGL window on this display";
  }

  void TearDown() override {
    EXPECT_FALSE(glLog_.contains("OpenGL error")) << glLog_.lines().back();
    window_.reset();
    engine_.reset();
    eng::setLogEcho(true);
  }

  eng::LogCapture glLog_;
  TempDir dir_{"cl-window-test"};
  std::unique_ptr<eng::Engine> engine_;
  std::unique_ptr<render::Window> window_;
};

}  // namespace test
