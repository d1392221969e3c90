// The way to the bay in the shipped gameplay scene: the arrow on the edge of the free part of the
// screen while the bay is out of the picture, the marker standing over the bay, which fades as
// the car comes to park, and the minimap of the level's pieces round the car, north up or turning
// with the car as the pause panel's switch stores it, pressed by mouse and by finger in a window.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <memory>
#include <string>

#include "app/game_run.h"
#include "app/window_driver.h"
#include "game/gameplay/bay_marker.h"
#include "game/gameplay/bay_pointer.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/level_map.h"
#include "game/gameplay/minimap.h"
#include "game/shared/bay_outline.h"
#include "game/shared/gameplay_roles.h"
#include "game/shared/pref_keys.h"
#include "platform/engine.h"
#include "platform/host/engine_host.h"
#include "platform/host/log_capture.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/vehicle.h"

namespace {

namespace fs = std::filesystem;

// ---- Where the arrow goes

TEST(BayPointerPlace, OnTheFramesEdgeTowardsThePointOrAwayFromItBehindTheCamera) {
  const glm::vec2 screen{1000, 600};
  const eng::UiRect frame{{200, 100}, {800, 500}};  // centre (500, 300), 600 x 400
  struct Case {
    const char* what;
    glm::vec3 projected;
    bool shown;
    glm::vec2 at;
    float degrees;
  } cases[] = {
      {"in the picture", {900, 550, 10}, false, {}, 0},
      {"off to the right", {2000, 300, 10}, true, {780, 300}, -90},
      {"off to the left and up", {-700, 1500, 10}, true, {320, 480}, 45},
      {"straight behind, projected above", {500, 900, -10}, true, {500, 120}, 180},
      {"behind and to the left, projected right", {1600, 300, -10}, true, {220, 300}, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const BayPointer::Placement p = BayPointer::place(c.projected, screen, frame, 20.f);
    EXPECT_EQ(p.shown, c.shown);
    if (!c.shown) continue;
    EXPECT_NEAR(p.at.x, c.at.x, 0.5f);
    EXPECT_NEAR(p.at.y, c.at.y, 0.5f);
    EXPECT_NEAR(std::remainder(p.degrees - c.degrees, 360.f), 0.f, 0.5f) << p.degrees;
  }
}

TEST(BayMarkerStrength, GoneCloseFullFarAndEvenlyBetween) {
  BayMarker m;
  for (auto [metres, k] :
       {std::pair{0.f, 0.f}, {7.f, 0.f}, {10.5f, 0.5f}, {14.f, 1.f}, {80.f, 1.f}})
    EXPECT_NEAR(m.strength(metres), k, 1e-5f) << metres;
}

TEST(MinimapToMap, NorthUpKeepsEastRightAndTurningBringsTheHeadingUp) {
  struct Case {
    glm::vec2 world;
    float viewYaw;
    glm::vec2 map;
  } cases[] = {
      {{10, 0}, 0.f, {20, 0}},     // east of the car: right
      {{0, 10}, 0.f, {0, 20}},     // north: up
      {{10, 0}, 90.f, {0, 20}},    // heading east: east is up
      {{0, 10}, 90.f, {-20, 0}},   // and north to the left
      {{-10, 0}, 180.f, {20, 0}},  // heading south: west to the right
  };
  for (const Case& c : cases) {
    const glm::vec2 at = Minimap::toMap(c.world + glm::vec2(5, 5), {5, 5}, c.viewYaw, 2.f);
    EXPECT_NEAR(at.x, c.map.x, 1e-4f) << c.viewYaw;
    EXPECT_NEAR(at.y, c.map.y, 1e-4f) << c.viewYaw;
  }
}

// ---- The shipped scene

class BayHud : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::setLogEcho(false);
    data_ = fs::temp_directory_path() / ("curbline-bay-hud-" + std::to_string(::getpid()));
    fs::remove_all(data_);
  }
  void TearDown() override {
    run_.reset();
    fs::remove_all(data_);
  }
  void open(int level, bool window = false) {
    run_.reset();
    test::RunOptions o;
    o.level = level;
    o.window = window;
    run_ = std::make_unique<test::GameRun>(data_, o);
    if (window && (!run_->window() || !run_->window()->ok())) return;
    ASSERT_TRUE(run_->loaded());
    run_->frames(2);
  }
  test::GameRun& run() { return *run_; }
  vehiclekit::VehicleController& car() {
    auto* gm = run().engine().findObjectOfType<Managers::GameManager>();
    return *gm->car->getComponentInChildren<vehiclekit::VehicleController>();
  }
  game::BayOutline bay() { return game::bayOutline(*game::findFinishPad(run().engine())); }
  /// The car `metres` from the bay's centre, to the bay's south, heading `yaw` (0 north, 90 east);
  /// the handbrake holds it there against the automatic's creep.
  void place(float metres, float yaw) {
    eng::host(run().engine()).input().setAxis("Handbrake", 1.f);
    car().teleport(bay().centre + glm::vec3(0, 0.6f, -metres),
                   eng::Transform::fromEuler({0, yaw, 0}));
    run().frames(120);  // the chase camera settles behind the car
  }
  eng::GameObject& object(const std::string& path) {
    eng::GameObject* o = run().find(path);
    EXPECT_NE(o, nullptr) << path;
    return *o;
  }

  fs::path data_;
  std::unique_ptr<test::GameRun> run_;
};

constexpr const char* kArrow = "Canvas/Driving/BayPointer/Arrow";

// Facing the bay from 40 m it is in the picture and the arrow hidden; turned away it is out, and
// the arrow points the way the bay lies from the camera, with the distance written beside it.
TEST_F(BayHud, TheArrowShowsOnlyWhileTheBayIsOutOfThePictureAndPointsToIt) {
  open(0);
  const glm::vec2 screen{float(run().engine().device().screenWidth()),
                         float(run().engine().device().screenHeight())};
  struct Case {
    float yaw;
    bool shown;
  } cases[] = {{0, false}, {90, true}, {180, true}, {-90, true}, {0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yaw);
    place(40.f, c.yaw);
    EXPECT_EQ(object(kArrow).activeSelf(), c.shown);
    if (!c.shown) continue;
    // The direction the bay lies in on the screen, from its projection (mirrored behind).
    const eng::Camera& camera = *eng::Camera::main(run().engine());
    const glm::vec3 p = camera.worldToScreenPoint(bay().centre, screen);
    const glm::vec2 d = p.z > 0.f ? glm::vec2(p) - screen * 0.5f : screen * 0.5f - glm::vec2(p);
    const float a =
        glm::radians(object(kArrow + std::string("/Icon")).getComponent<eng::Image>()->rotation());
    EXPECT_GT(glm::dot(glm::normalize(d), glm::vec2(-std::sin(a), std::cos(a))), 0.8f);
    EXPECT_EQ(run().text(kArrow + std::string("/Distance")), "40 m");
  }
}

TEST_F(BayHud, TheMarkerOverTheBayShowsFromAfarAndGoesAsTheCarComesToPark) {
  open(0);
  auto drawn = [&] {
    int on = 0;
    for (auto* m : run().engine().scene().findObjectsOfType<BayMarker>())
      for (auto* r : m->gameObject().getComponentsInChildren<eng::MeshRenderer>())
        on += r->enabled() && r->color.a > 0.f;
    return on;
  };
  place(40.f, 0.f);
  EXPECT_EQ(drawn(), 3) << "the beam and both arms of the arrow";
  place(0.f, 0.f);
  EXPECT_EQ(drawn(), 0);
  place(40.f, 0.f);
  EXPECT_EQ(drawn(), 3);
}

// The shapes are the level's own pieces; the bay lies where it is from the car, north up, and a
// quarter turn round when the car heads east and the map turns with it.
TEST_F(BayHud, TheMinimapDrawsTheLevelsPiecesRoundTheCarNorthUpOrTurningWithIt) {
  open(0);
  const LevelMap* map = run().engine().findObjectOfType<LevelMap>();
  ASSERT_NE(map, nullptr);
  eng::GameObject& content = object("Canvas/Driving/Minimap/Content");
  // Every kind of piece has its look on the map but the painted lines, too thin to show.
  const auto& kinds = map->kinds;
  const auto drawable = kinds.size() - std::count(kinds.begin(), kinds.end(), "paint");
  EXPECT_EQ(content.transform().children().size(), drawable);
  eng::GameObject* bayShape = nullptr;
  for (eng::GameObject* c : content.transform().children())
    if (c->name() == "bay") bayShape = c;
  ASSERT_NE(bayShape, nullptr);

  const auto* minimap = object("Canvas/Driving/Minimap").getComponent<Minimap>();
  const float scale =
      object("Canvas/Driving/Minimap").getComponent<eng::RectTransform>()->sizeDelta().x /
      minimap->span;
  struct Case {
    int carUp;
    glm::vec2 bayAt;  ///< on the map, with the bay 12 m north of the car heading east
    float carMarker;
  } cases[] = {{0, {0, 12}, -90}, {1, {-12, 0}, 0}, {0, {0, 12}, -90}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.carUp);
    run().prefs().setInt(game::keys::kMinimapCarUp, c.carUp);
    place(12.f, 90.f);
    const glm::vec2 at = bayShape->getComponent<eng::RectTransform>()->anchoredPosition();
    EXPECT_LT(glm::distance(at, c.bayAt * scale), 2.f) << at.x << ", " << at.y;
    EXPECT_NEAR(object("Canvas/Driving/Minimap/Car").getComponent<eng::Image>()->rotation(),
                c.carMarker, 1.f);
  }
}

// The switch is on the pause panel; each press, by mouse or by finger, flips the stored setting
// and the map with it, and a new run starts with the stored one.
TEST_F(BayHud, ThePausePanelsSwitchStoresTheMapsTurnPressAfterPress) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
  open(0, true);
  if (!run().window() || !run().window()->ok()) GTEST_SKIP() << "no OpenGL window here";
  const std::string toggle = "Canvas/Pause/Box/MapTurns";
  const struct {
    const char* name;
    std::function<void(eng::GameObject*)> press;
  } ways[] = {{"mouse", [&](eng::GameObject* o) { run().window()->click(o); }},
              {"finger", [&](eng::GameObject* o) { run().window()->tap(o); }}};
  run().window()->click(run().find("Canvas/Driving/Pause"));
  ASSERT_TRUE(run().shown("Canvas/Pause"));
  int expected = 0;
  for (const auto& way : ways)
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(std::string(way.name) + " " + std::to_string(i));
      way.press(run().find(toggle));
      expected = 1 - expected;
      EXPECT_EQ(run().prefs().getInt(game::keys::kMinimapCarUp), expected);
      EXPECT_EQ(run().find(toggle)->getComponent<eng::Toggle>()->isOn(), expected == 1);
    }
  run().window()->click(run().find(toggle));
  ASSERT_EQ(run().prefs().getInt(game::keys::kMinimapCarUp), 1);
  open(0);
  EXPECT_TRUE(run().find(toggle)->getComponent<eng::Toggle>()->isOn()) << "the stored setting";
}

}  // namespace
