// The views that keep the bay in the picture: the top-down view frames the car and the bay
// inside the screen's free frame, and the chase camera rises near the bay as far as it takes to
// show it there. Each on a small scene: a car, a bay (a finish pad on a box), a camera, a frame,
// which takes another place on an upright screen.

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <string>

#include "game/presentation/cam_manager.h"
#include "game/presentation/parking_chase.h"
#include "game/presentation/top_view.h"
#include "game/shared/bay_outline.h"
#include "game/shared/gameplay_roles.h"
#include "game/support/game_fixture.h"
#include "platform/engine.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/vehicle.h"

namespace {

constexpr glm::ivec2 kScreen{1280, 720};
// The frame: left 360, right 440, bottom 300, top 170 reference units of 1920 x 1080, so at
// 1280 x 720 pixels (240, 200) to (987, 607).
const eng::UiRect kFrame{{240.f, 200.f}, {986.67f, 606.67f}};

std::string scene(glm::vec3 car, float carYaw, glm::vec3 bay, const std::string& views) {
  auto v = [](glm::vec3 p) {
    return "[" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) +
           "]";
  };
  return R"({"objects": [
    {"name": "Car", "position": )" +
         v(car) + R"(, "rotation": [0, )" + std::to_string(carYaw) +
         R"(, 0]},
    {"name": "Bay", "position": )" +
         v(bay) + R"(, "rotation": [0, 90, 0], "components": [
      {"type": "BoxCollider", "fields": {"size": [2.7, 0.3, 5.6]}}, {"type": "CheckCompletion"}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Frame", "components": [{"type": "RectTransform", "fields": {"anchorMin": [0, 0],
        "anchorMax": [1, 1], "anchoredPosition": [-40, 65], "sizeDelta": [-800, -470]}}]}]},
    )" + views +
         "]}";
}

class BayViews : public test::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    start();
    h().host().device().setScreenSize(kScreen.x, kScreen.y);
  }
  const eng::Camera& camera() { return *eng::Camera::main(h().engine()); }
  glm::vec2 onScreen(glm::vec3 world) {
    return glm::vec2(camera().worldToScreenPoint(world, glm::vec2(kScreen)));
  }
  game::BayOutline bay() { return game::bayOutline(*get<game::FinishPad>("Bay")); }
  bool bayInFrame() {
    for (glm::vec3 c : bay().corners)
      if (!kFrame.contains(onScreen(c))) return false;
    return true;
  }
};

const char* kTop = R"({"name": "Top", "components": [{"type": "TopView", "fields": {
      "cars": ["Car"], "frame": "Canvas/Frame", "carUp": CAR_UP}}],
    "children": [{"name": "Mount", "components": [{"type": "Camera"}]}]})";

std::string topView(bool carUp) {
  std::string s = kTop;
  s.replace(s.find("CAR_UP"), 6, carUp ? "true" : "false");
  return s;
}

TEST_F(BayViews, TheTopViewKeepsCarAndBayInTheFrameNorthUpOrCarUp) {
  struct Case {
    const char* what;
    glm::vec3 bay;
    bool carUp;
  } cases[] = {
      {"bay ahead", {0, 0, 25}, false},
      {"bay behind and to the left", {-14, 0, -9}, false},
      {"bay to the right, the car's heading up", {22, 0, 3}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(h().loadJson("Top", scene({0, 0.5f, 0}, 30.f, c.bay, topView(c.carUp))));
    h().step(3);
    EXPECT_TRUE(bayInFrame());
    for (glm::vec3 d : {glm::vec3(3, 0, 3), glm::vec3(-3, 0, -3)})
      EXPECT_TRUE(kFrame.contains(onScreen(glm::vec3(0, 0.5f, 0) + d))) << "the car's surround";
    const eng::Transform& cam = h().object("Top/Mount")->transform();
    EXPECT_NEAR(cam.forward().y, -1.f, 1e-4f) << "straight down";
    const glm::vec3 up = c.carUp ? h().object("Car")->transform().forward() : glm::vec3(0, 0, 1);
    EXPECT_NEAR(glm::dot(cam.up(), up), 1.f, 1e-4f) << "north, or the car's heading, is up";
  }
}

// Close by, the frame's shorter side (its height here) shows minSpan metres, centred on the
// frame; the view zooms in to it over a few seconds after the bay was far.
TEST_F(BayViews, TheTopViewZoomsInToMinSpanAcrossTheFrameWhenCarAndBayAreClose) {
  ASSERT_TRUE(h().loadJson("Top", scene({0, 0.5f, 0}, 0.f, {0, 0, 40}, topView(false))));
  h().step();
  eng::GameObject* bayObject = h().object("Bay");
  bayObject->transform().setPosition({0, 0, 2});
  h().step();
  const float farHeight = h().object("Top/Mount")->transform().position().y;
  h().stepSeconds(4.f);
  EXPECT_LT(h().object("Top/Mount")->transform().position().y, farHeight * 0.5f);
  const float span = get<TopView>("Top")->minSpan;
  // Points of the ground straight under the frame's centre and minSpan metres above it.
  const glm::vec2 low = onScreen({0, bay().centre.y, 0}),
                  high = onScreen({0, bay().centre.y, span});
  EXPECT_NEAR(high.y - low.y, kFrame.size().y, 2.f);
  EXPECT_TRUE(bayInFrame());
}

TEST_F(BayViews, ABayBeyondMaxSpanIsLeftOutAndTheCarKeptIn) {
  ASSERT_TRUE(h().loadJson("Top", scene({0, 0.5f, 0}, 0.f, {0, 0, 400}, topView(false))));
  h().step(3);
  EXPECT_FALSE(bayInFrame());
  EXPECT_TRUE(kFrame.contains(onScreen({0, 0.5f, 0})));
  const float span = get<TopView>("Top")->maxSpan;
  const glm::vec2 low = onScreen({0, 0, 0}), high = onScreen({0, 0, span});
  EXPECT_GE(high.y - low.y, kFrame.size().y - 2.f) << "at most maxSpan across the frame";
}

const char* kChase = R"({"name": "Chase", "components": [
      {"type": "ChaseCamera", "fields": {"distance": 7.5, "height": 3.2, "lookHeight": 0.4}},
      {"type": "ParkingChase", "fields": {"frame": "Canvas/Frame"}}],
    "children": [{"name": "Cam", "components": [{"type": "Camera"}]}]})";

TEST_F(BayViews, TheChaseCameraKeepsItsFramingFarFromTheBayAndRisesToShowItNearBy) {
  struct Case {
    const char* what;
    glm::vec3 bay;
    bool near;
  } cases[] = {
      {"bay far ahead", {0, 0, 60}, false},
      {"bay just ahead", {0, 0, 8}, true},
      {"bay behind, reversing in", {0, 0, -6}, true},
      {"bay behind and to the left", {-9, 0, -7}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(h().loadJson("Chase", scene({0, 0.5f, 0}, 0.f, c.bay, kChase)));
    auto* chase = get<vehiclekit::ChaseCamera>("Chase");
    chase->setTarget(h().object("Car"));
    h().stepSeconds(3.f);
    if (!c.near) {
      EXPECT_FLOAT_EQ(chase->distance, 7.5f);
      EXPECT_FLOAT_EQ(chase->height, 3.2f);
      EXPECT_FLOAT_EQ(chase->lookHeight, 0.4f);
      continue;
    }
    EXPECT_GT(chase->height, 3.2f);
    EXPECT_LT(chase->lookHeight, 0.4f) << "looking down past the car";
    EXPECT_TRUE(bayInFrame());
    EXPECT_GT(onScreen({0, 0.5f, 0}).y, kScreen.y * 0.5f) << "the car high in the picture";
  }
}

// Under a tunnel's roof the camera keeps low, however near the bay.
TEST_F(BayViews, InATunnelTheChaseCameraKeepsTheScenesFraming) {
  ASSERT_TRUE(h().loadJson(
      "Chase", scene({0, 0.5f, 0}, 0.f, {0, 0, -6},
                     std::string(kChase) +
                         R"(, {"name": "Cams", "components": [{"type": "CamManager"}]})")));
  auto* chase = get<vehiclekit::ChaseCamera>("Chase");
  chase->setTarget(h().object("Car"));
  h().step();
  get<CamManager>("Cams")->isTunnel = true;
  h().stepSeconds(3.f);
  EXPECT_FLOAT_EQ(chase->height, 3.2f);
  EXPECT_FLOAT_EQ(chase->lookHeight, 0.4f);
  get<CamManager>("Cams")->isTunnel = false;
  h().stepSeconds(1.f);
  EXPECT_GT(chase->height, 3.2f) << "out of the tunnel it rises again";
}

TEST_F(BayViews, TheCloserTheCarTheFurtherTheChaseGoesTowardsParkingOnItsOwn) {
  ParkingChase p;
  struct Case {
    float metres, share;
  } cases[] = {{30.f, 0.f},
               {24.f, 0.f},
               {16.5f, p.closeShare * 0.5f},
               {9.f, p.closeShare},
               {2.f, p.closeShare}};
  for (const Case& c : cases) EXPECT_NEAR(p.closeness(c.metres), c.share, 1e-5f) << c.metres;
}

// Turned upright the rect takes its portrait place and scale, turned back its scene place again,
// as often as the screen turns.
TEST_F(BayViews, APortraitLayoutSwitchesTheRectEachTimeTheScreenTurns) {
  ASSERT_TRUE(
      h().loadJson("Turn", R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}],
    "children": [{"name": "Dash", "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0.5, 0], "anchorMax": [0.5, 0],
         "pivot": [0.5, 0], "anchoredPosition": [0, 10], "sizeDelta": [720, 250]}},
      {"type": "PortraitLayout", "fields": {"anchorMin": [0.5, 1], "anchorMax": [0.5, 1],
         "pivot": [0.5, 1], "anchoredPosition": [0, -285], "sizeDelta": [700, 240], "scale": 0.8}}]}]}]})"));
  h().step();
  eng::GameObject* dash = h().object("Canvas/Dash");
  for (int turn = 0; turn < 2; ++turn) {
    SCOPED_TRACE(turn);
    h().host().device().setScreenSize(600, 1000);
    h().step();
    // 600 x 1000 is 1115.5 x 1859 reference units: top centre, 285 down, scaled about its pivot.
    const eng::UiRect upright = eng::uiScreenRect(*dash, {600, 1000});
    EXPECT_NEAR(upright.max.y, 1000.f - 285.f * 1000.f / 1859.2f, 1.f);
    EXPECT_NEAR(upright.size().x, 700.f * 0.8f * 1000.f / 1859.2f, 1.f);
    h().host().device().setScreenSize(kScreen.x, kScreen.y);
    h().step();
    const eng::UiRect wide = eng::uiScreenRect(*dash, kScreen);
    EXPECT_NEAR(wide.min.y, 10.f * 2.f / 3.f, 0.5f);
    EXPECT_NEAR(wide.size().x, 720.f * 2.f / 3.f, 0.5f);
  }
}

}  // namespace
