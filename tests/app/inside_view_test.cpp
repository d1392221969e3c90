// The inside view of the shipped gameplay scene, for every car: the camera sits at the driver's
// eye and looks out through a clear windscreen, over a dashboard and the steering wheel, with the
// pillars at the edges of the picture; the car's tinted glass comes back when the view moves on.
// Seen as the renderer sees it: rays through the screen meet the first part whose front faces
// they reach past the near clip plane (each part taken as the box of its primitive, faces turned
// away from the camera culled).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "game/presentation/cam_manager.h"
#include "platform/engine.h"
#include "platform/host/engine_host.h"
#include "platform/host/log_capture.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "support/harness.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr int kCars = 5;
constexpr const char* kGlass[] = {"Windscreen", "Glass", "Cabin"};

struct Part {
  std::string path;
  glm::mat4 toLocal;  ///< world to the primitive's own frame
  glm::vec3 half;     ///< half its size
};

/// Where a ray from the camera first meets a part's front face, in depth along the view.
struct Hit {
  std::string path;
  float depth;
};

void collectParts(eng::GameObject& o, std::vector<Part>& out) {
  if (!o.activeInHierarchy()) return;
  if (auto* r = o.getComponent<eng::MeshRenderer>(); r && r->enabled())
    out.push_back({o.path(), glm::inverse(o.transform().localToWorld()), r->size * 0.5f});
  for (eng::GameObject* c : o.transform().children()) collectParts(*c, out);
}

// Slab test in the part's frame; a ray that starts inside the box sees none of its faces.
std::optional<float> entry(const Part& p, glm::vec3 origin, glm::vec3 dir) {
  const glm::vec3 o = glm::vec3(p.toLocal * glm::vec4(origin, 1.f));
  const glm::vec3 d = glm::vec3(p.toLocal * glm::vec4(dir, 0.f));
  float t0 = -1e9f, t1 = 1e9f;
  for (int i = 0; i < 3; ++i) {
    if (std::abs(d[i]) < 1e-9f) {
      if (std::abs(o[i]) > p.half[i]) return std::nullopt;
      continue;
    }
    float a = (-p.half[i] - o[i]) / d[i], b = (p.half[i] - o[i]) / d[i];
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
  }
  if (t0 > t1 || t0 <= 0.f) return std::nullopt;
  return t0;
}

class InsideView : public ::testing::Test {
 protected:
  void SetUp() override { eng::setLogEcho(false); }
  void TearDown() override { game_.reset(); }

  void drive(int car) {
    game_.reset();
    app::Options o;
    o.headless = true;
    o.dataDir = data_.path().string();
    o.level = 0;
    o.car = car;
    game_ = std::make_unique<app::GameApp>(o);
    ASSERT_TRUE(game_->loadFirstScene());
    frames(2);
    cams_ = game_->engine().findObjectOfType<CamManager>();
    ASSERT_NE(cams_, nullptr);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) eng::host(game_->engine()).frame(1.f / 60.f);
  }
  eng::GameObject* find(const std::string& path) {
    return test::findAnyObject(game_->engine().scene(), path);
  }
  /// The VIEW button, as the player presses it; then frames until the camera has glided onto
  /// its new mount.
  void pressView() {
    ASSERT_TRUE(eng::uiClick(*find("Canvas/Driving/ViewButtons/Switch")));
    eng::Transform& camera = cams_->mainCamera->transform();
    for (int i = 0; i < 600 && glm::length(camera.localPosition()) > 0.f; ++i) frames(1);
    ASSERT_EQ(camera.localPosition(), glm::vec3(0.f)) << "the camera settles on its mount";
  }
  bool glassDrawn(int car, const char* part) {
    auto* r =
        find("Cars/Car" + std::to_string(car) + "/" + part)->getComponent<eng::MeshRenderer>();
    return r->enabled();
  }

  /// The first part of the car or the driver that the ray through screen point (sx, sy) (each
  /// -1 to 1, left to right and bottom to top) meets, on a screen of `aspect`.
  std::optional<Hit> firstHit(int car, float aspect, float sx, float sy) {
    std::vector<Part> parts;
    collectParts(*find("Cars/Car" + std::to_string(car)), parts);
    collectParts(*find("Driver"), parts);
    const eng::Transform& t = cams_->mainCamera->transform();
    const auto* camera = cams_->mainCamera->getComponent<eng::Camera>();
    const float h = std::tan(glm::radians(camera->fieldOfView) * 0.5f);
    const glm::vec3 dir = t.forward() + t.right() * (sx * h * aspect) + t.up() * (sy * h);
    std::optional<Hit> best;
    for (const Part& p : parts) {
      const std::optional<float> at = entry(p, t.position(), dir);
      if (!at || *at < camera->nearClip) continue;  // dir has unit depth: t is depth
      if (!best || *at < best->depth) best = Hit{p.path, *at};
    }
    return best;
  }

  test::TempDir data_{"curbline-inside"};
  std::unique_ptr<app::GameApp> game_;
  CamManager* cams_ = nullptr;
};

TEST_F(InsideView, EveryCarSeesOutThroughItsWindscreenOverADashAndAWheelWithPillarsAtTheEdges) {
  for (int car = 0; car < kCars; ++car) {
    SCOPED_TRACE("car " + std::to_string(car));
    drive(car);
    pressView();
    ASSERT_EQ(cams_->currentCamIndex, 1) << "the inside view";
    for (const char* part : kGlass) EXPECT_FALSE(glassDrawn(car, part)) << part;
    for (const float aspect : {16.f / 9.f, 4.f / 3.f}) {
      SCOPED_TRACE(aspect);
      bool dash = false, wheel = false;
      for (int i = -9; i <= 9; ++i) {
        for (int j = -9; j <= 9; ++j) {
          const float sx = i / 10.f, sy = j / 10.f;
          const std::optional<Hit> hit = firstHit(car, aspect, sx, sy);
          const std::string at = " at " + std::to_string(sx) + ", " + std::to_string(sy);
          // The middle of the picture, from just below the horizon up, is the road ahead.
          if (std::abs(sx) <= 0.5f && sy >= -0.1f && sy <= 0.5f) {
            EXPECT_FALSE(hit) << hit->path << at;
          }
          if (!hit) continue;
          if (hit->path.find("/Pillar") != std::string::npos) {
            EXPECT_GE(std::abs(sx), 0.5f) << hit->path << at;
          }
          // Above the driving controls at the bottom of the screen.
          if (std::abs(sx) <= 0.6f && sy >= -0.6f && sy < -0.1f) {
            dash = dash || hit->path.ends_with("/Dash");
            wheel = wheel || hit->path == "Driver/Wheel";
          }
        }
      }
      EXPECT_TRUE(dash) << "a dashboard below the windscreen";
      EXPECT_TRUE(wheel) << "the steering wheel in front of the driver";
    }
    for (int view : {2, 3, 0}) {
      pressView();
      ASSERT_EQ(cams_->currentCamIndex, view);
      for (const char* part : kGlass)
        EXPECT_TRUE(glassDrawn(car, part)) << part << ", view " << view;
    }
  }
}

}  // namespace
