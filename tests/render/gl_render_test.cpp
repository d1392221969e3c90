// Renders small scenes through a hidden SDL window and checks the pixels that come back. Needs a
// display (run under xvfb-run); without one every test here is skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <glm/geometric.hpp>
#include <vector>

#include "platform/engine.h"
#include "platform/host/log_capture.h"
#include "platform/host/ui_draw_list.h"
#include "platform/host/window.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/text_metrics.h"
#include "render/frame_data.h"
#include "render/scene_fixture.h"
#include "render/shaders.h"

namespace fs = std::filesystem;
using eng::Color;
using eng::GameObject;
using eng::MeshRenderer;

namespace {

using test::Rgb;

class GlRenderTest : public test::SceneFixture {
 protected:
  // The red-box-on-green fixture with the sun travelling towards +x, so the box's shadow falls on
  // the ground to its right.
  eng::Camera* fixture() {
    // Looking from -z towards +z puts +x on the right of the screen, which is where the shadow has
    // to fall.
    auto* cam = camera({0.f, 3.f, -8.f}, {0.f, 0.5f, 0.f});
    add("Ground", eng::Primitive::Plane, {0.f, 0.f, 0.f}, {40.f, 1.f, 40.f},
        {0.1f, 0.8f, 0.1f, 1.f});
    add("Box", eng::Primitive::Box, {0.f, 1.f, 0.f}, {2.f, 2.f, 2.f}, {0.9f, 0.1f, 0.1f, 1.f});
    // At 45 degrees the box, 2 high with its right side at x 1, shades the ground from x 1 to 3.
    // The tests therefore take (2, 0, -0.5) as shadow and (-2.5, 0, -0.5), on the sun's side, as
    // lit.
    sun({1.f, -1.f, 0.f});
    return cam;
  }
};

TEST_F(GlRenderTest, FixtureShowsRedBoxOnGreenGroundWithItsShadow) {
  eng::Camera* cam = fixture();
  render::Image img = frame();
  ASSERT_EQ(img.width, kW);
  ASSERT_EQ(img.height, kH);

  Rgb box = atWorld(img, *cam, {0.f, 1.f, -1.f});  // centre of the face towards the camera
  // The sun travels at right angles to this face's normal and adds no direct light to it.
  // Comparing channels instead of brightness keeps the check valid in dim light: the box's own red
  // is nine times its green.
  EXPECT_GT(box.r, 2.f * box.g);
  EXPECT_GT(box.r, 2.f * box.b);

  Rgb ground = at(img, 10, kH - 5);  // bottom-left corner: ground in front of the box
  EXPECT_GT(ground.g, 2.f * ground.r);
  EXPECT_GT(ground.g, 2.f * ground.b);

  Rgb lit = atWorld(img, *cam, {-2.5f, 0.f, -0.5f});
  Rgb shade = atWorld(img, *cam, {2.f, 0.f, -0.5f});
  EXPECT_GT(lit.g, 2.f * lit.r) << "lit ground is green";
  EXPECT_LT(shade.luma(), 0.6f * lit.luma()) << "shadow " << shade.luma() << " lit " << lit.luma();
  EXPECT_TRUE(window_->renderer().stats().shadows);
}

// The cheaper ways of drawing the fixture must still show it the same way round: hard shadows
// (one shadow-map tap) and a 3D view drawn at half size and enlarged, with the interface on top
// at full size.
struct FixtureWay {
  const char* what;
  bool softShadows;
  // Fraction of the target size used for the 3D view: 0.5 draws 160 x 90 for a 320 x 180 image.
  float renderScale;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FixtureWay. Without it a failing case is shown as raw bytes.
void PrintTo(const FixtureWay& way, std::ostream* os) {
  *os << way.what;
}

class FixtureDrawnOtherWays : public GlRenderTest,
                              public ::testing::WithParamInterface<FixtureWay> {};

TEST_P(FixtureDrawnOtherWays, StillShowsBoxGroundAndShadow) {
  const FixtureWay& way = GetParam();
  eng::Camera* cam = fixture();
  engine_->quality().softShadows = way.softShadows;
  window_->renderer().setRenderScale(way.renderScale);
  eng::UiDrawList ui;
  eng::UiQuad bar;  // one pixel wide: an interface drawn small and enlarged would smear it
  // Interface coordinates count from the bottom left, so the bar covers column 40 from y 40 to 80.
  // The checks below sample y 60, its middle, which is image row 119.
  bar.rect = {{40.f, 40.f}, {41.f, 80.f}};
  bar.clip = {{0.f, 0.f}, {float(kW), float(kH)}};
  bar.color = Color::white();
  ui.items.push_back(bar);
  // The renderer is called directly because the interface list has to be passed along with the
  // engine.
  window_->renderer().render(*engine_, &ui);
  render::Image img = window_->renderer().readPixels();
  ASSERT_EQ(img.width, kW) << way.what;

  Rgb box = atWorld(img, *cam, {0.f, 1.f, -1.f});
  EXPECT_GT(box.r, 2.f * box.g) << way.what;
  Rgb lit = atWorld(img, *cam, {-2.5f, 0.f, -0.5f});
  Rgb shade = atWorld(img, *cam, {2.f, 0.f, -0.5f});
  EXPECT_GT(lit.g, 2.f * lit.r) << way.what;
  EXPECT_LT(shade.luma(), 0.6f * lit.luma()) << way.what;
  EXPECT_GT(at(img, 40, kH - 1 - 60).r, 0.95f) << way.what << ": the bar is drawn";
  // The next column must show the scene. Enlarging a half-size interface would spread the bar's
  // white into it and dim column 40.
  EXPECT_LT(at(img, 41, kH - 1 - 60).r, 0.9f) << way.what << ": and is one pixel wide";
}

// Each row changes one setting from the plain fixture, so a failure points at either the shadow
// filter or the scaling.
INSTANTIATE_TEST_SUITE_P(Table, FixtureDrawnOtherWays,
                         ::testing::Values(FixtureWay{"hard shadows", false, 1.f},
                                           FixtureWay{"half-size 3D view", true, 0.5f}));

// The ground takes the shadow taps only near casters; a low sun throws a shadow far from its
// caster on screen, and all of it must show.
TEST_F(GlRenderTest, ALowSunsLongShadowShowsAlongItsWholeLength) {
  auto* cam = camera({0.f, 6.f, -12.f}, {0.f, 0.f, 0.f});
  add("Ground", eng::Primitive::Plane, {0.f, 0.f, 0.f}, {60.f, 1.f, 60.f}, Color::white());
  add("Pole", eng::Primitive::Box, {0.f, 2.f, 0.f}, {1.f, 4.f, 1.f}, Color::white());
  sun({1.f, -0.5f, 0.f});  // a 4 m pole throws an 8 m shadow along +x
  render::Image img = frame();
  // The light moves 2 along x for each 1 it drops, so the pole's far top edge at x 0.5, y 4 lands
  // at x 8.5. The three samples lie near the start, middle and end of that shadow.
  for (float x : {2.f, 5.f, 7.f}) {
    float shade = atWorld(img, *cam, {x, 0.f, 0.f}).luma();
    // Same x but 2.5 to the side, well clear of a shadow only about 1 wide.
    float lit = atWorld(img, *cam, {x, 0.f, -2.5f}).luma();
    EXPECT_LT(shade, 0.7f * lit) << x << " m along the shadow";
  }
  EXPECT_GT(window_->renderer().stats().planeRegions, 1) << "the ground is drawn by regions";
}

// Each light count has a program with exactly that many slots (a software rasteriser pays for
// every slot on every pixel, lit or black), and every one of those lights shows.
TEST_F(GlRenderTest, EveryPointLightCountUpToEightLightsEachLamp) {
  auto* cam = camera({0.f, 12.f, -0.01f}, {0.f, 0.f, 0.f}, {0.f, 0.f, 1.f});
  add("Ground", eng::Primitive::Plane, {0.f, 0.f, 0.f}, {30.f, 1.f, 30.f}, Color::white());
  engine_->quality().pixelLights = 8;
  std::vector<float> xs;
  for (int n = 1; n <= render::kMaxPointLights; ++n) {
    EXPECT_EQ(render::shaders::SceneVariant::forFrame(n, 4, false, false).pointLights, n);
    const float x = -6.3f + 1.8f * float(n - 1);
    xs.push_back(x);
    GameObject* lamp = scene().createObject("Lamp");
    lamp->transform().setPosition({x, 0.5f, 0.f});
    auto* l = lamp->addComponent<eng::Light>();
    l->type = eng::LightType::Point;
    l->color = {1.f, 0.f, 0.f, 1.f};
    l->intensity = 2.f;
    l->range = 1.2f;
    render::Image img = frame();
    ASSERT_EQ(window_->renderer().stats().pointLights, n);
    Rgb between = atWorld(img, *cam, {0.f, 0.f, 3.f});
    for (float lit : xs)
      EXPECT_GT(atWorld(img, *cam, {lit, 0.f, 0.f}).r, between.r + 0.2f)
          << "lamp at x " << lit << " of " << n;
  }
}

TEST_F(GlRenderTest, QualitySettingsSwitchShadowsAndPointLightsOff) {
  eng::Camera* cam = fixture();
  GameObject* lamp = scene().createObject("Lamp");
  // On the sunny side of the box, so the lamp's light does not mix with the shadow that is
  // measured as well.
  lamp->transform().setPosition({-3.f, 0.5f, -2.f});
  auto* l = lamp->addComponent<eng::Light>();
  l->type = eng::LightType::Point;
  l->color = {0.f, 0.f, 1.f, 1.f};
  l->intensity = 3.f;
  l->range = 4.f;

  render::Image on = frame();
  EXPECT_EQ(window_->renderer().stats().pointLights, 1);
  Rgb nearLampOn = atWorld(on, *cam, {-3.f, 0.f, -2.f});

  // The scene stays as it was and just the quality changes, so any difference between the two
  // images comes from these settings.
  engine_->quality().shadows = false;
  engine_->quality().pixelLights = 0;
  render::Image off = frame();
  EXPECT_FALSE(window_->renderer().stats().shadows);
  EXPECT_EQ(window_->renderer().stats().pointLights, 0);
  Rgb lit = atWorld(off, *cam, {-2.5f, 0.f, -0.5f});
  Rgb unshadowed = atWorld(off, *cam, {2.f, 0.f, -0.5f});
  EXPECT_GT(unshadowed.luma(), 0.9f * lit.luma()) << "no shadow with shadows off";
  Rgb nearLampOff = atWorld(off, *cam, {-3.f, 0.f, -2.f});
  EXPECT_GT(nearLampOn.b, nearLampOff.b + 0.2f) << "the blue point light lit the ground";
}

TEST_F(GlRenderTest, ASpotLightLightsOnlyItsCone) {
  auto* cam = camera({0.f, 12.f, -0.01f}, {0.f, 0.f, 0.f}, {0.f, 0.f, 1.f});
  add("Ground", eng::Primitive::Plane, {0.f, 0.f, 0.f}, {30.f, 1.f, 30.f}, Color::white());
  GameObject* lamp = scene().createObject("Headlight");
  lamp->transform().setPosition({0.f, 2.f, 0.f});
  lamp->transform().lookAt({0.f, 0.f, 3.f});  // down the road, tilted at the ground
  auto* l = lamp->addComponent<eng::Light>();
  // A spot is a point light with a nonzero spotAngle; setting the angle to 0 further down makes
  // the same light shine all round.
  l->type = eng::LightType::Point;
  l->range = 8.f;
  l->intensity = 2.f;
  l->spotAngle = 50.f;
  render::Image img = frame();
  // Seen from the lamp, this point is about 5 degrees off the axis, the one behind about 108 and
  // the one aside about 65. Ahead and behind are equally far from the lamp, so the cone and not
  // the falloff separates them.
  float ahead = atWorld(img, *cam, {0.f, 0.f, 2.5f}).luma();
  float behind = atWorld(img, *cam, {0.f, 0.f, -2.5f}).luma();
  float aside = atWorld(img, *cam, {3.f, 0.f, 0.5f}).luma();
  EXPECT_GT(ahead, behind + 0.2f);
  EXPECT_GT(ahead, aside + 0.2f);
  l->spotAngle = 0.f;  // all round again
  img = frame();
  // The earlier value of behind is the baseline: the same spot has to brighten once the cone is
  // gone.
  EXPECT_GT(atWorld(img, *cam, {0.f, 0.f, -2.5f}).luma(), behind + 0.2f);
}

TEST_F(GlRenderTest, PositiveXAppearsOnTheRightOfTheScreen) {
  camera({0.f, 0.f, -10.f}, {0.f, 0.f, 0.f});
  add("Right", eng::Primitive::Box, {4.f, 0.f, 0.f}, {1.f, 1.f, 1.f}, {0.f, 0.f, 1.f, 1.f});
  add("Up", eng::Primitive::Box, {0.f, 2.5f, 0.f}, {1.f, 1.f, 1.f}, {1.f, 0.f, 0.f, 1.f});
  render::Image img = frame();
  // Only the ambient term lights them (no sun), so classify by the dominant channel.
  long blueX = 0, blueN = 0, redY = 0, redN = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      Rgb c = at(img, x, y);
      // A pixel counts when its channel is above the black background and three times the other
      // one. The sums divided by the counts give the average column of the blue box and the
      // average row of the red one.
      if (c.b > 0.1f && c.b > 3.f * c.r) blueX += x, ++blueN;
      if (c.r > 0.1f && c.r > 3.f * c.b) redY += y, ++redN;
    }
  // These assertions stop the test before the averages below can divide by zero.
  ASSERT_GT(blueN, 50);
  ASSERT_GT(redN, 50);
  // Integer limits: the blue average must lie beyond column 192 of 320, the red one above row 72
  // of 180.
  EXPECT_GT(blueX / blueN, kW * 6 / 10) << "+x is to the right";
  EXPECT_LT(redY / redN, kH * 4 / 10) << "+y is up (image rows run top down)";
}

TEST_F(GlRenderTest, ThreeHundredSameMaterialBoxesTakeFewDrawCalls) {
  camera({0.f, 30.f, -30.f}, {0.f, 0.f, 10.f});
  add("Ground", eng::Primitive::Plane, {0.f, 0.f, 10.f}, {80.f, 1.f, 80.f},
      {0.5f, 0.5f, 0.5f, 1.f});
  for (int i = 0; i < 300; ++i) {
    auto* r =
        add("Crate", eng::Primitive::Box, {float(i % 20) * 2.f - 19.f, 0.5f, float(i / 20) * 2.f},
            {1.f, 1.f + float(i % 3), 1.f}, {0.8f, 0.6f, 0.3f, 1.f});
    r->texture = eng::TextureKind::Checker;
  }
  sun({0.3f, -1.f, 0.5f});
  frame();
  const auto& s = window_->renderer().stats();
  EXPECT_EQ(s.instances, 301);
  EXPECT_LE(s.drawCalls, 60);
  // The ground in its shadow regions, the crates, and the contact patches of all of them.
  EXPECT_LE(s.sceneDrawCalls, s.planeRegions + 2) << "boxes of any size share one batch";
}

TEST_F(GlRenderTest, TextureOffsetMovesThePattern) {
  auto* cam = camera({0.f, 5.f, 0.f}, {0.f, 0.f, 0.f}, {0.f, 0.f, 1.f});
  cam->perspective = false;
  cam->orthographicSize = 1.f;
  auto* floor =
      add("Floor", eng::Primitive::Plane, {0.f, 0.f, 0.f}, {2.f, 1.f, 2.f}, Color::white());
  floor->texture = eng::TextureKind::Checker;
  // Just off the centre, where checker cells meet, so a shift of one cell flips the pixel.
  auto centre = [&] { return at(frame(), kW / 2 + 3, kH / 2 + 3).luma(); };
  float before = centre();
  // One cell is an eighth of the texture. Shifting by a whole pattern would put the same shade
  // back under the pixel.
  floor->textureOffset = {1.f / 8.f, 0.f};
  float after = centre();
  // Which shade comes first does not matter, so the size of the change is compared.
  EXPECT_GT(std::abs(before - after), 0.1f) << before << " vs " << after;
}

TEST_F(GlRenderTest, TextureLimitDropsDetail) {
  auto* cam = camera({0.f, 5.f, 0.f}, {0.f, 0.f, 0.f}, {0.f, 0.f, 1.f});
  cam->perspective = false;
  cam->orthographicSize = 1.f;
  auto* floor =
      add("Floor", eng::Primitive::Plane, {0.f, 0.f, 0.f}, {2.f, 1.f, 2.f}, Color::white());
  floor->texture = eng::TextureKind::Checker;
  sun({0.f, -1.f, 0.f}, false);  // with the ambient light, white cells saturate
  // Sharp cells have almost no pixels between their two shades; a coarse, magnified texture
  // blurs every cell edge into a ramp.
  auto blurredShare = [&] {
    render::Image img = frame();
    int mid = 0, n = 0;
    // A 140 x 140 pixel square around the centre, kept away from the image's borders so that the
    // floor's own edges are not counted as blur.
    for (int y = 20; y < kH - 20; ++y)
      for (int x = kW / 2 - 70; x < kW / 2 + 70; ++x, ++n) {
        float l = at(img, x, y).luma();
        // Both flat shades must lie outside this band. If a change of light or ambient moves one
        // of them inside, whole cells count as blurred and the measure stops telling the two
        // settings apart.
        mid += l > 0.45f && l < 0.9f;
      }
    return float(mid) / float(n);
  };
  float full = blurredShare();
  // Set after the first measurement, so the same floor is drawn once with the default limit and
  // once with this one.
  engine_->quality().textureLimit = 3;
  float coarse = blurredShare();
  EXPECT_GT(coarse, full + 0.1f) << "full " << full << " coarse " << coarse;
}

TEST_F(GlRenderTest, UiQuadsAndTextDrawOverTheScene) {
  fixture();
  eng::UiDrawList ui;
  ui.screenWidth = kW, ui.screenHeight = kH;
  eng::UiRect whole{{0.f, 0.f}, {float(kW), float(kH)}};
  eng::UiQuad panel;
  panel.rect = {{10.f, 10.f}, {110.f, 60.f}};
  panel.clip = whole;
  panel.color = {0.f, 0.f, 1.f, 1.f};
  ui.items.push_back(panel);
  eng::UiTextRun text;
  text.rect = {{150.f, 100.f}, {310.f, 170.f}};
  text.clip = whole;
  text.text = "HELLO";
  text.fontSize = 40.f;
  text.color = {1.f, 1.f, 0.f, 1.f};
  text.alignment = eng::TextAlignment::MiddleCenter;
  ui.items.push_back(text);
  // Its x range of 200 to 300 starts beyond the clip's right edge at 100.
  eng::UiQuad clipped = panel;  // entirely outside its clip rect: draws nothing
  clipped.rect = {{200.f, 10.f}, {300.f, 60.f}};
  clipped.clip = {{0.f, 0.f}, {100.f, 100.f}};
  clipped.color = {1.f, 0.f, 1.f, 1.f};
  ui.items.push_back(clipped);

  window_->renderer().render(*engine_, &ui);
  render::Image img = window_->renderer().readPixels();
  // The middle of the panel: y 35 from the bottom is image row 144.
  Rgb p = at(img, 60, kH - 1 - 35);
  EXPECT_GT(p.b, 0.9f);
  EXPECT_LT(p.r + p.g, 0.1f);
  Rgb outside = at(img, 250, kH - 1 - 35);
  // Magenta needs red and blue together, so scene colours showing here do not fail the check.
  EXPECT_FALSE(outside.r > 0.9f && outside.b > 0.9f) << "clip rect respected";
  if (eng::fontAvailable(false)) {
    int yellow = 0;
    // Rows 10 to 79 are the text rectangle's y range of 100 to 170, turned to count from the top.
    for (int y = kH - 170; y < kH - 100; ++y)
      for (int x = 150; x < 310; ++x) {
        Rgb c = at(img, x, y);
        if (c.r > 0.8f && c.g > 0.8f && c.b < 0.3f) ++yellow;
      }
    EXPECT_GT(yellow, 150) << "glyph pixels in the text colour";
  }
  EXPECT_GE(window_->renderer().stats().uiDrawCalls, 1);
}

// Each shape has a program of its own; each must still cover its own pixels and no others.
TEST_F(GlRenderTest, EachUiShapeCoversItsOwnPixels) {
  struct Case {
    const char* sprite;
    eng::FillMethod fill;
    glm::ivec2 in, out;  ///< pixels of the 60 x 60 quad at (20, 20), from the bottom left
  };
  // Worked from the quad's centre (50, 50) and half size 30: (23, 23) is 38 away, outside the
  // circle but inside the square. A half fill running clockwise from the bottom covers the left
  // side, so x 35 is in and x 65 out.
  const Case cases[] = {
      {"none", eng::FillMethod::None, {21, 21}, {19, 50}},
      {"rounded", eng::FillMethod::None, {50, 21}, {20, 20}},
      {"circle", eng::FillMethod::None, {50, 50}, {23, 23}},
      {"ring", eng::FillMethod::None, {20, 50}, {50, 50}},
      {"icon:play", eng::FillMethod::None, {50, 50}, {22, 77}},
      {"icon:lock", eng::FillMethod::None, {50, 35}, {50, 62}},  // body in, shackle's hole out
      {"none", eng::FillMethod::Radial360, {35, 50}, {65, 50}},  // half, clockwise from the bottom
      {"circle", eng::FillMethod::Radial360, {35, 50}, {65, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sprite) + (c.fill == eng::FillMethod::None ? "" : ", radial"));
    // Icon shapes need the icon font. Without it those rows are passed over and the rest still
    // run.
    if (std::string(c.sprite).rfind("icon:", 0) == 0 && !eng::fontAvailable(true)) continue;
    eng::UiDrawList ui;
    eng::UiQuad q;
    q.rect = {{20.f, 20.f}, {80.f, 80.f}};
    q.clip = {{0.f, 0.f}, {float(kW), float(kH)}};
    q.color = Color::white();
    q.sprite = c.sprite;
    q.fillMethod = c.fill;
    q.fillAmount = 0.5f;
    ui.items.push_back(q);
    window_->renderer().render(*engine_, &ui);
    render::Image img = window_->renderer().readPixels();
    // The scene has no camera or objects, so whatever the shape leaves uncovered stays dark.
    EXPECT_GT(at(img, c.in.x, kH - 1 - c.in.y).luma(), 0.8f);
    EXPECT_LT(at(img, c.out.x, kH - 1 - c.out.y).luma(), 0.2f);
  }
}

// A still scene is not drawn again, and the window keeps what it shows; anything that changes
// the picture draws again, and a screenshot of a skipped frame still has the pixels.
TEST_F(GlRenderTest, AnUnchangedFrameIsNotDrawnAgainUntilSomethingChanges) {
  fixture();
  render::GlRenderer& r = window_->renderer();
  ASSERT_TRUE(r.skipUnchanged()) << "the window skips unchanged frames";
  render::Image first = frame();
  EXPECT_TRUE(r.drewLastFrame());
  EXPECT_TRUE(window_->swap());
  // Calls render rather than frame(), because reading the pixels of a skipped frame draws it again
  // and would blur what drewLastFrame() reports.
  window_->render(*engine_);
  EXPECT_FALSE(r.drewLastFrame());
  EXPECT_FALSE(window_->swap()) << "nothing new to show";
  EXPECT_EQ(r.readPixels().rgba, first.rgba) << "drawn again for the read";

  // Either mesh of the fixture will do: the ground's green is 0.8 and the box's 0.1, so setting it
  // to 0.5 is a change for both.
  auto* box = engine_->findObjectOfType<MeshRenderer>();
  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  const Change changes[] = {
      {"a colour", [&] { box->color.g = 0.5f; }},
      {"the quality", [&] { engine_->quality().softShadows = false; }},
      {"the window's contents lost", [&] { r.forgetLastFrame(); }},
  };
  // The first render must notice the change. The second must be skipped, which also leaves the
  // scene still for the next row.
  for (const Change& c : changes) {
    c.apply();
    window_->render(*engine_);
    EXPECT_TRUE(r.drewLastFrame()) << c.what;
    window_->render(*engine_);
    EXPECT_FALSE(r.drewLastFrame()) << c.what << ", then nothing";
  }
  eng::UiDrawList ui;
  eng::UiQuad q;
  q.rect = {{0.f, 0.f}, {10.f, 10.f}};
  q.clip = {{0.f, 0.f}, {float(kW), float(kH)}};
  q.color = Color::white();
  ui.items.push_back(q);
  // The renders before this one had no interface list, so adding one counts as a change although
  // the scene is the same.
  r.render(*engine_, &ui);
  EXPECT_TRUE(r.drewLastFrame()) << "the interface";
}

TEST_F(GlRenderTest, ScreenshotWritesPngAndReportsUnwritablePaths) {
  fixture();
  // The test does not create the shots folder, so saving has to cope with a missing parent
  // directory.
  fs::path file = dir_ / "shots" / "frame.png";
  EXPECT_FALSE(window_->saveScreenshot(file)) << "nothing rendered yet";
  frame();
  ASSERT_TRUE(window_->saveScreenshot(file));
  ASSERT_TRUE(fs::exists(file));
  EXPECT_GT(fs::file_size(file), 1000u);
  eng::LogCapture log;
  // Directories cannot be created under /proc, even by root, so this fails whatever rights the
  // test runs with.
  EXPECT_FALSE(window_->saveScreenshot("/proc/no-such-dir/frame.png"));
  EXPECT_TRUE(log.contains("RENDER: cannot write screenshot"));
}

// Edges of a multisampled frame blend into the background; without it every pixel is one or
// the other. Software GL has multisampling too, so the GPU path is checked here.
TEST_F(GlRenderTest, MultisamplingSmoothsEdges) {
  auto edgePixels = [&](int msaa) {
    // The sample count is an option of window creation, so each measurement needs a new window.
    // The old one is closed first, while the engine and its scene carry on.
    window_.reset();
    render::WindowOptions o;
    o.width = kW, o.height = kH, o.hidden = true, o.vsync = false, o.msaa = msaa;
    eng::LogCapture log;
    window_ = render::makeWindow(*engine_, o);
    // An ASSERT would not compile in a lambda that returns a value, so the failure is recorded
    // here and -1 is returned below.
    EXPECT_NE(window_, nullptr) << (log.lines().empty() ? "" : log.lines().back());
    if (!window_) return -1;
    // SetUp sized the renderer of the first window; this one is new and needs its size set again.
    window_->renderer().setTargetSize(kW, kH);
    render::Image img = frame();
    int partial = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        Rgb c = at(img, x, y);
        // The box shows red 0.9 and the background 0, so neither falls in the band, while a
        // half-covered pixel averages to about 0.45.
        partial += c.r > 0.15f && c.r < 0.7f;
      }
    return partial;
  };
  camera({0.f, 0.f, -5.f}, {0.f, 0.f, 0.f});
  auto* box = add("Tilted", eng::Primitive::Box, {0.f, 0.f, 0.f}, {2.f, 2.f, 2.f}, Color::black());
  box->emissive = {0.9f, 0.f, 0.f, 1.f};  // flat colour: only the edges can be in between
  // Tilted so that its sides cut across pixels; upright ones could line up with the pixel grid and
  // show no blending.
  box->transform().setEulerAngles({0.f, 0.f, 20.f});
  // The order matters: the window left open after both calls is the multisampled one, and its
  // sample count decides whether the test is skipped.
  int plain = edgePixels(0);
  int smooth = edgePixels(4);
  if (window_ && window_->renderer().samples() == 0) GTEST_SKIP() << "no multisampling here";
  EXPECT_LT(plain, 20);
  EXPECT_GT(smooth, 100);
}

TEST_F(GlRenderTest, ScreenSizeFollowsTheWindow) {
  // Rules out the case where both sizes are zero and the comparisons would pass anyway.
  EXPECT_GT(engine_->device().screenWidth(), 0);
  EXPECT_EQ(engine_->device().screenWidth(), window_->width());
  EXPECT_EQ(engine_->device().screenHeight(), window_->height());
}

TEST_F(GlRenderTest, MeshesAndDecalsThatStopBeingUsedAreReleased) {
  camera({0.f, 1.f, -5.f}, {0.f, 0.f, 0.f});
  auto* pill =
      add("Pill", eng::Primitive::Capsule, {0.f, 0.f, 0.f}, {1.f, 2.f, 1.f}, Color::white());
  auto* sign = add("Sign", eng::Primitive::Box, {2.f, 0.f, 0.f}, {1.f, 1.f, 0.1f}, Color::white());
  sign->texture = eng::TextureKind::Text;
  // A growing capsule and a countdown sign need a new mesh and a new decal every frame.
  for (int i = 0; i < 1300; ++i) {
    pill->size.y = 2.f + float(i) * 0.001f;
    sign->text = std::to_string(i);
    window_->render(*engine_);
  }
  EXPECT_LT(window_->renderer().cachedMeshes(), 1000u);
  EXPECT_LT(window_->renderer().cachedTextures(), 1000u);
  // The lower bound rules out a cache that is emptied after every frame.
  EXPECT_GT(window_->renderer().cachedMeshes(), 50u) << "recent ones stay cached";
}

TEST_F(GlRenderTest, NoCameraStillDrawsTheUiAndNothingElse) {
  // In front of the origin and bright red, so it would show up if the renderer fell back on a
  // default view.
  add("Box", eng::Primitive::Box, {0.f, 0.f, 5.f}, {1.f, 1.f, 1.f}, Color::red());
  render::Image img = frame();
  // Without a camera there must still be a full image to read, and at() needs one that is not
  // empty.
  ASSERT_FALSE(img.empty());
  EXPECT_EQ(window_->renderer().stats().sceneDrawCalls, 0);
  Rgb c = at(img, kW / 2, kH / 2);
  EXPECT_LT(c.r + c.g + c.b, 0.01f);
}

}  // namespace
