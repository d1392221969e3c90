// The world's look through real GL frames: the sky behind everything, fog, painted lines that
// keep their edges in the distance, and the shade where objects meet the floor. Needs a display
// (run under xvfb-run); without one every test here is skipped.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "platform/render.h"
#include "render/scene_fixture.h"

using eng::Color;
using eng::Primitive;
using test::Rgb;

namespace {

float distance(Rgb a, glm::vec3 b) {
  return glm::length(glm::vec3(a.r, a.g, a.b) - b);
}
glm::vec3 rgb(Color c) {
  return {c.r, c.g, c.b};
}

class WorldLookTest : public test::SceneFixture {
 protected:
  // A camera 2 m up looking level along +z over a wide green ground, with fog.
  eng::Camera* outdoors() {
    auto* cam = camera({0.f, 2.f, 0.f}, {0.f, 2.f, 10.f});
    cam->fog = true;
    cam->fogStart = 20.f;
    cam->fogEnd = 300.f;
    cam->farClip = 600.f;
    cam->fogColor = {1.f, 0.f, 1.f, 1.f};  // a colour no sky has
    add("Ground", Primitive::Plane, {0.f, 0.f, 0.f}, {2000.f, 1.f, 2000.f},
        {0.1f, 0.7f, 0.1f, 1.f});
    return cam;
  }
};

TEST_F(WorldLookTest, TheSkyFillsWhatNothingCoversAndTheFogTakesItsHorizonColour) {
  eng::Camera* cam = outdoors();
  add("Box", Primitive::Box, {0.f, 2.f, 12.f}, {2.f, 2.f, 2.f}, {0.9f, 0.1f, 0.1f, 1.f});
  eng::Light* light = sun({0.3f, -1.f, -0.4f});  // behind the camera: no disc or glow ahead
  auto* sky = light->gameObject().addComponent<eng::Sky>();
  sky->skyline = eng::Skyline::None;
  sky->clouds = 0.f;
  render::Image img = frame();
  const glm::vec3 zenith = rgb(sky->zenith), horizon = rgb(sky->horizon);
  Rgb top = at(img, 20, 1), aboveHorizon = at(img, 20, kH / 2 - 3);
  EXPECT_LT(distance(top, zenith), distance(aboveHorizon, zenith)) << "bluer up the sky";
  EXPECT_LT(distance(aboveHorizon, horizon), 0.15f);
  Rgb farGround = at(img, 20, kH / 2 + 1);
  EXPECT_LT(distance(farGround, horizon), 0.12f) << "the far ground melts into the haze";
  Rgb box = atWorld(img, *cam, {0.f, 2.f, 11.f});
  EXPECT_GT(box.r, 3.f * box.g) << "the sky stays behind what covers it";

  sky->setEnabled(false);
  img = frame();
  EXPECT_LT(distance(at(img, 20, 1), {1.f, 0.f, 1.f}), 0.01f) << "without it, the fog's colour";
  sky->setEnabled(true);
  cam->perspective = false;
  img = frame();
  EXPECT_LT(distance(at(img, 20, 1), {1.f, 0.f, 1.f}), 0.01f) << "orthographic views have none";
}

// Fog is worked out per vertex; on a plane hundreds of metres across that holds only because the
// plane is drawn in cells.
TEST_F(WorldLookTest, FogThickensWithDistanceOnALargePlaneAndSparesWhatIsNear) {
  eng::Camera* cam = outdoors();
  sun({0.3f, -1.f, 0.4f}, false);
  cam->fog = false;
  const float clear = atWorld(frame(), *cam, {0.f, 0.f, 8.f}).r;
  cam->fog = true;
  render::Image img = frame();
  auto fogged = [&](float z) {
    Rgb g = atWorld(img, *cam, {0.f, 0.f, z});
    return g.r;  // the fog colour is magenta, the ground green: red grows with the fog
  };
  EXPECT_NEAR(fogged(8.f), clear, 0.01f) << "nearer than the fog's start";
  EXPECT_GT(fogged(100.f), fogged(40.f) + 0.05f);
  EXPECT_GT(fogged(250.f), fogged(100.f) + 0.1f);
  EXPECT_GT(fogged(250.f), 0.6f);
}

// A thin line running far away: drawn as plain geometry it breaks into dashes where it is
// thinner than a pixel; as paint it fades but every row of the screen shows it.
TEST_F(WorldLookTest, PaintedLinesFadeInTheDistanceWithoutBreakingUp) {
  auto* cam = camera({0.f, 1.5f, -2.f}, {0.f, 0.f, 30.f});
  add("Road", Primitive::Plane, {0.f, 0.f, 60.f}, {20.f, 1.f, 140.f}, {0.1f, 0.1f, 0.1f, 1.f});
  auto* line =
      add("Line", Primitive::Plane, {0.7f, 0.02f, 60.f}, {0.1f, 1.f, 120.f}, Color::white());
  line->texture = eng::TextureKind::Paint;
  line->castShadows = false;
  sun({0.f, -1.f, 0.f}, false);
  render::Image img = frame();
  glm::vec3 nearEnd = cam->worldToScreenPoint({0.7f, 0.f, 4.f}, {float(kW), float(kH)});
  glm::vec3 farEnd = cam->worldToScreenPoint({0.7f, 0.f, 110.f}, {float(kW), float(kH)});
  int rowsShown = 0, rows = 0, softEdges = 0;
  for (int y = kH - 1 - int(nearEnd.y); y > kH - 1 - int(farEnd.y); --y, ++rows) {
    float brightest = 0.f;
    int partial = 0;
    for (int x = kW / 2 - 4; x < kW; ++x) {
      float l = at(img, x, y).luma();
      brightest = std::max(brightest, l);
      partial += l > 0.2f && l < 0.7f;
    }
    rowsShown += brightest > 0.15f;
    softEdges += partial > 0;
  }
  ASSERT_GT(rows, 20);
  EXPECT_EQ(rowsShown, rows) << "no row loses the line";
  EXPECT_GT(softEdges, rows / 2) << "edges are filtered, not stair-stepped";
  EXPECT_GT(atWorld(img, *cam, {0.7f, 0.f, 4.f}).luma(), 0.7f) << "near, it is solid paint";
}

// With the shadow map off nothing else grounds an object: the floor round its foot darkens, and
// its sides darken towards the floor. Hanging high, it does neither.
TEST_F(WorldLookTest, ObjectsOnTheFloorShadeTheirFootAndTheFloorRoundIt) {
  auto* cam = camera({0.f, 4.f, -7.f}, {0.f, 0.5f, 0.f});
  add("Ground", Primitive::Plane, {0.f, 0.f, 0.f}, {40.f, 1.f, 40.f}, {0.8f, 0.8f, 0.8f, 1.f});
  add("Standing", Primitive::Box, {-2.f, 1.f, 0.f}, {1.f, 2.f, 1.f}, {0.8f, 0.8f, 0.8f, 1.f});
  add("Hanging", Primitive::Box, {2.f, 4.f, 0.f}, {1.f, 2.f, 1.f}, {0.8f, 0.8f, 0.8f, 1.f});
  sun({0.f, -1.f, 1.f});  // the faces towards the camera are lit evenly
  engine_->quality().shadows = false;
  render::Image img = frame();
  float besideStanding = atWorld(img, *cam, {-2.f, 0.f, -0.65f}).luma();
  float openFloor = atWorld(img, *cam, {-2.f, 0.f, -3.f}).luma();
  float belowHanging = atWorld(img, *cam, {2.f, 0.f, -0.65f}).luma();
  EXPECT_LT(besideStanding, 0.85f * openFloor) << "a contact shadow at the foot";
  EXPECT_NEAR(belowHanging, openFloor, 0.02f) << "nothing under what hangs high";
  float foot = atWorld(img, *cam, {-2.f, 0.1f, -0.5f}).luma();
  float head = atWorld(img, *cam, {-2.f, 1.9f, -0.5f}).luma();
  EXPECT_LT(foot, 0.85f * head) << "the side darkens towards the floor";
  EXPECT_NEAR(atWorld(img, *cam, {2.f, 3.1f, -0.5f}).luma(),
              atWorld(img, *cam, {2.f, 4.9f, -0.5f}).luma(), 0.02f);

  engine_->quality().shadows = true;
  img = frame();
  EXPECT_GT(atWorld(img, *cam, {-2.f, 0.f, -0.65f}).luma(), besideStanding + 0.02f)
      << "lighter with the shadow map, which does the sun's part";
}

}  // namespace
