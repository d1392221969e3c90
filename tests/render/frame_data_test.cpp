// What a frame would draw, gathered without GL: camera choice, batching, culling, lights, the
// shadow box, and render components loaded from scene data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <glm/matrix.hpp>
#include <glm/trigonometric.hpp>
#include <limits>

#include "platform/engine.h"
#include "platform/host/log_capture.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/render.h"
#include "render/frame_data.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using eng::GameObject;
using eng::MeshRenderer;
using eng::Primitive;
using eng::TextureKind;

namespace {

// Builds small scenes in a real engine and looks at the numbers gatherFrame() returns, so no
// window or GL context is needed.
class FrameDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::setLogEcho(false);
    eng::EngineConfig cfg;
    cfg.dataDir = dir_;
    engine_ = std::make_unique<eng::Engine>(cfg);
    // Registers the render components only if "Camera" is not known yet, so they are not
    // registered a second time in the same registry.
    if (!engine_->registry().find("Camera")) eng::registerRenderComponents(engine_->registry());
  }
  void TearDown() override {
    // The engine goes first, while the log echo is still off, so that anything it logs on the way
    // down stays out of the test output.
    engine_.reset();
    eng::setLogEcho(true);
  }

  eng::Scene& scene() { return engine_->scene(); }

  // The default camera stands at z = -10, 2 units up, and looks at the origin along +z. Meshes
  // near the origin are therefore in view, and a larger z means farther away.
  eng::Camera* camera(glm::vec3 pos = {0.f, 2.f, -10.f}, glm::vec3 target = {0.f, 0.f, 0.f}) {
    GameObject* o = scene().createObject("Camera");
    o->transform().setPosition(pos);
    o->transform().lookAt(target);
    return o->addComponent<eng::Camera>();
  }
  // Returns the renderer so that a test can change texture, colour or flags afterwards; gather()
  // reads them when called.
  MeshRenderer* mesh(glm::vec3 pos, Primitive p = Primitive::Box, glm::vec3 size = glm::vec3(1.f)) {
    GameObject* o = scene().createObject("Mesh");
    o->transform().setPosition(pos);
    auto* r = o->addComponent<MeshRenderer>();
    r->primitive = p;
    r->size = size;
    return r;
  }
  // Only a directional light is turned, mostly downwards; a point light needs nothing but its
  // position.
  eng::Light* light(eng::LightType type, glm::vec3 pos = {}) {
    GameObject* o = scene().createObject("Light");
    o->transform().setPosition(pos);
    if (type == eng::LightType::Directional)
      o->transform().lookAt(pos + glm::vec3(0.3f, -1.f, 0.2f));
    auto* l = o->addComponent<eng::Light>();
    l->type = type;
    return l;
  }
  // Gathers anew on each call, so a test can change a setting and call it again. The 1280 by 720
  // size also decides the tile grid that the plane region test checks.
  render::FrameData gather() { return render::gatherFrame(*engine_, 1280, 720, 1024); }

  // Declared before the engine, so it is destroyed after it and the data folder outlives its user.
  test::TempDir dir_{"cl-frame-data"};
  std::unique_ptr<eng::Engine> engine_;
};

TEST_F(FrameDataTest, TheFirstActiveEnabledCameraRenders) {
  EXPECT_FALSE(gather().hasCamera);
  // The two unusable cameras are created first, one with its component off and one with its object
  // inactive. Picking simply the first camera would give z = -50 or -40 instead of -30.
  auto* off = camera({0.f, 0.f, -50.f});
  off->setEnabled(false);
  auto* inactive = camera({0.f, 0.f, -40.f});
  inactive->gameObject().setActive(false);
  camera({0.f, 0.f, -30.f});
  camera({0.f, 0.f, -20.f});
  render::FrameData f = gather();
  ASSERT_TRUE(f.hasCamera);
  EXPECT_NEAR(f.cameraPosition.z, -30.f, 1e-4f);
  EXPECT_EQ(eng::Camera::main(*engine_)->transform().position().z, -30.f);
}

// 300 boxes with five widths and seven colours stand on a grid 20 wide and 15 deep, all in view.
// The instance count of 300 also shows that none was culled, so one batch is not the result of
// missing meshes.
TEST_F(FrameDataTest, SameMaterialMeshesShareABatchWhateverTheirSize) {
  camera();
  for (int i = 0; i < 300; ++i) {
    auto* r = mesh({float(i % 20) - 10.f, 0.f, float(i / 20)}, Primitive::Box,
                   {1.f + float(i % 5), 1.f, 1.f});
    r->color = {float(i % 7) / 7.f, 0.5f, 0.5f, 1.f};  // colour is per instance, not per batch
  }
  render::FrameData f = gather();
  EXPECT_EQ(f.batches.size(), 1u);
  EXPECT_EQ(f.instances.size(), 300u);
}

// The eight meshes differ in one way or another: plain box, brick box, sphere, two texts, glass
// and two rounded boxes. Each has to open its own batch, and a wrong merge lowers the count.
TEST_F(FrameDataTest, BatchesSplitByMeshTextureDecalTextAndTransparency) {
  camera();
  mesh({0.f, 0.f, 0.f});
  mesh({1.f, 0.f, 0.f})->texture = TextureKind::Brick;
  mesh({2.f, 0.f, 0.f}, Primitive::Sphere);
  auto* a = mesh({3.f, 0.f, 0.f});
  a->texture = TextureKind::Text, a->text = "EXIT";
  auto* b = mesh({4.f, 0.f, 0.f});
  b->texture = TextureKind::Text, b->text = "P2";
  auto* glass = mesh({-1.f, 0.f, 0.f});
  glass->color.a = 0.5f;
  // Rounded boxes differ in shape with their proportions, so different sizes cannot share.
  mesh({-2.f, 0.f, 0.f}, Primitive::RoundedBox, {1.f, 1.f, 1.f});
  mesh({-3.f, 0.f, 0.f}, Primitive::RoundedBox, {2.f, 1.f, 1.f});
  render::FrameData f = gather();
  ASSERT_EQ(f.batches.size(), 8u);
  EXPECT_TRUE(f.batches.back().transparent) << "transparent batches come last";
  // Written as i + 1 < size, since size() - 1 would wrap round to a huge number for an empty list.
  for (std::size_t i = 0; i + 1 < f.batches.size(); ++i) EXPECT_FALSE(f.batches[i].transparent);
}

// Creation order is deliberately wrong: plane first, then brick at 20, then the plain boxes at 30
// and 5. The plain batch still leads because its nearest box, at 5, is closer than the brick one.
TEST_F(FrameDataTest, OpaqueBatchesGoNearFirstAndPlanesLast) {
  camera({0.f, 2.f, -10.f}, {0.f, 0.f, 0.f});
  mesh({0.f, 0.f, 0.f}, Primitive::Plane, {50.f, 1.f, 50.f});
  mesh({0.f, 0.f, 20.f})->texture = TextureKind::Brick;
  mesh({0.f, 0.f, 30.f});
  mesh({0.f, 0.f, 5.f});
  render::FrameData f = gather();
  ASSERT_EQ(f.batches.size(), 3u);
  EXPECT_EQ(f.batches[0].texture.kind, TextureKind::None);
  EXPECT_EQ(f.batches[1].texture.kind, TextureKind::Brick);
  EXPECT_EQ(f.batches[2].mesh.primitive, Primitive::Plane);
  // Within the batch, the nearer box first.
  EXPECT_LT(f.instances[f.batches[0].first].model[3].z,
            f.instances[f.batches[0].first + 1].model[3].z);
}

// The camera is at z = -10, so the mesh at -14 is 4 units behind it: not drawn, yet its shadow may
// fall into view. That gives one drawn instance, two culled and two casters.
TEST_F(FrameDataTest, OffScreenMeshesAreCulledButStillCastShadows) {
  camera({0.f, 2.f, -10.f}, {0.f, 0.f, 0.f});
  light(eng::LightType::Directional);
  mesh({0.f, 0.f, 0.f});
  mesh({0.f, 0.f, -14.f});   // just behind the camera, inside the shadow box
  mesh({0.f, 0.f, 2000.f});  // beyond the far clip: neither drawn nor casting
  render::FrameData f = gather();
  EXPECT_EQ(f.instances.size(), 1u);
  EXPECT_EQ(f.culled, 2);
  ASSERT_TRUE(f.shadows);
  EXPECT_EQ(f.shadowInstances.size(), 2u);
}

TEST_F(FrameDataTest, ShadowsFollowQualityLightAndCasterFlags) {
  camera();
  auto* sun = light(eng::LightType::Directional);
  mesh({0.f, 0.f, 0.f});
  mesh({1.f, 0.f, 0.f})->castShadows = false;
  mesh({0.f, 0.f, 0.f}, Primitive::Plane, {20.f, 1.f, 20.f});
  render::FrameData f = gather();
  ASSERT_TRUE(f.shadows);
  // Of the three objects only the first box casts; the second has its flag off and the third is a
  // plane. All three are still drawn, as the next count shows.
  EXPECT_EQ(f.shadowInstances.size(), 1u) << "non-casters and planes stay out of the depth pass";
  EXPECT_EQ(f.instances.size(), 3u);

  // Each switch is turned off alone and put back before the next one, so every missing shadow has
  // one cause: the quality setting, the light's own flag, or a disabled light.
  engine_->quality().shadows = false;
  EXPECT_FALSE(gather().shadows);
  engine_->quality().shadows = true;
  sun->shadows = false;
  EXPECT_FALSE(gather().shadows);
  sun->shadows = true;
  sun->setEnabled(false);
  f = gather();
  EXPECT_FALSE(f.shadows);
  EXPECT_EQ(f.sunColor, glm::vec3(0.f)) << "no sun, no sunlight";
}

// The rounded box becomes a plain box in the depth pass, so it shares a batch with the real one.
// The cylinder's 32 segments are halved to 16.
TEST_F(FrameDataTest, CurvedCastersUseCoarserMeshesInTheShadowPass) {
  camera();
  light(eng::LightType::Directional);
  mesh({0.f, 0.f, 0.f});
  mesh({2.f, 0.f, 0.f}, Primitive::RoundedBox, {1.f, 2.f, 3.f});
  mesh({-2.f, 0.f, 0.f}, Primitive::Cylinder)->segments = 32;
  render::FrameData f = gather();
  ASSERT_EQ(f.shadowBatches.size(), 2u) << "the rounded box casts as a box";
  for (const auto& b : f.shadowBatches) {
    if (b.mesh.primitive == Primitive::Box) {
      EXPECT_EQ(b.count, 2u);
      // The box stands in with the rounded box's full size.
      const render::InstanceData& rounded = f.shadowInstances[b.first + 1].model[3].x > 1.f
                                                ? f.shadowInstances[b.first + 1]
                                                : f.shadowInstances[b.first];
      // The length of the matrix's third column is the scale along z, which must be the full 3 of
      // the size {1, 2, 3}.
      EXPECT_NEAR(glm::length(glm::vec3(rounded.model[2])), 3.f, 1e-4f);
    } else {
      EXPECT_EQ(b.mesh.primitive, Primitive::Cylinder);
      EXPECT_EQ(b.mesh.params.segments, 16);
    }
  }
}

// Two kinds of bad value are tried, a NaN in the size and an infinite position. Both objects are
// left out, while the good box is still drawn.
TEST_F(FrameDataTest, ANotANumberSizeLeavesTheObjectOutWithOneLine) {
  camera();
  mesh({0.f, 0.f, 0.f});
  auto* bad = mesh({1.f, 0.f, 0.f}, Primitive::Capsule);
  bad->size.y = std::nanf("");
  auto* far = mesh({2.f, 0.f, 0.f});
  far->gameObject().transform().setPosition({std::numeric_limits<float>::infinity(), 0.f, 0.f});
  eng::LogCapture log;
  render::FrameData f = gather();
  // The result is dropped on purpose: a second frame with the same bad objects must add no lines
  // to the log.
  gather();
  EXPECT_EQ(f.instances.size(), 1u);
  EXPECT_EQ(log.lines().size(), 2u) << "one line per object, not per frame";
  EXPECT_TRUE(log.contains("not a number"));
}

TEST_F(FrameDataTest, PointLightsAreCappedByQualityNearestFirst) {
  camera({0.f, 0.f, 0.f}, {0.f, 0.f, 10.f});
  // Creates the lights farthest first, from z = 60 down to 5, so taking them in creation order
  // would fail. With a cap of 3 the result must be those at 5, 10 and 15.
  for (int i = 0; i < 12; ++i) light(eng::LightType::Point, {0.f, 0.f, float(12 - i) * 5.f});
  engine_->quality().pixelLights = 3;
  render::FrameData f = gather();
  ASSERT_EQ(f.pointLights.size(), 3u);
  EXPECT_NEAR(f.pointLights[0].position.z, 5.f, 1e-4f);
  EXPECT_NEAR(f.pointLights[2].position.z, 15.f, 1e-4f);
  // A setting above the renderer's own limit is cut to kMaxPointLights, and zero gives an empty
  // list.
  engine_->quality().pixelLights = 100;
  EXPECT_EQ(gather().pointLights.size(), std::size_t(render::kMaxPointLights));
  engine_->quality().pixelLights = 0;
  EXPECT_TRUE(gather().pointLights.empty());
}

TEST(ShadowBox, CoversTheCameraNearRegionAndSnapsToTexels) {
  // The near plane is at 0.3 and the far plane at 1000. NDC depth runs from -1 to 1 in this form,
  // which is why the corners below are unprojected at z = -1 and z = 1.
  glm::mat4 proj = glm::perspectiveLH_NO(glm::radians(60.f), 16.f / 9.f, 0.3f, 1000.f);
  auto viewAt = [](glm::vec3 p) {
    return glm::lookAtLH(p, p + glm::vec3(0.f, -0.3f, 1.f), glm::vec3(0, 1, 0));
  };
  glm::vec3 sun = glm::normalize(glm::vec3(0.4f, -1.f, 0.3f));
  float texel = 0.f;
  // 40 is the shadow distance, far short of the far plane, and 1024 the shadow map's width in
  // texels. The size of one texel comes back through the pointer.
  glm::mat4 box =
      render::fitShadowBox(proj * viewAt({0, 2, 0}), 0.3f, 1000.f, 40.f, sun, 1024, &texel);
  EXPECT_GT(texel, 0.f);
  // Points in front of the camera up to the shadow distance land inside the box.
  glm::mat4 inv = glm::inverse(proj * viewAt({0, 2, 0}));
  for (float x : {-1.f, 0.f, 1.f})
    for (float y : {-1.f, 0.f, 1.f})
      for (float d : {0.3f, 10.f, 39.f}) {
        // Takes the same screen point back to the near and the far plane. Both need the divide by
        // w before they are positions in the world.
        glm::vec4 n = inv * glm::vec4(x, y, -1.f, 1.f), fr = inv * glm::vec4(x, y, 1.f, 1.f);
        glm::vec3 pn = glm::vec3(n) / n.w, pf = glm::vec3(fr) / fr.w;
        // Walks along the ray to view depth d. For d = 0.3 the fraction is 0 and gives the near
        // point; 39 stays just inside the shadow distance of 40.
        glm::vec3 p = pn + (pf - pn) * ((d - 0.3f) / (1000.f - 0.3f));
        glm::vec4 c = box * glm::vec4(p, 1.f);
        EXPECT_LE(std::abs(c.x / c.w), 1.f);
        EXPECT_LE(std::abs(c.y / c.w), 1.f);
        EXPECT_LE(std::abs(c.z / c.w), 1.f);
      }
  // Moving the camera by less than a texel moves the box by whole texels (no shimmering).
  glm::mat4 moved = render::fitShadowBox(proj * viewAt({texel * 0.3f, 2, 0}), 0.3f, 1000.f, 40.f,
                                         sun, 1024, nullptr);
  // The same world point is put through both boxes, so the difference in x is how far the box has
  // moved. After multiplying by 512 it is in texels and must be a whole number, zero included.
  glm::vec4 a = box * glm::vec4(0, 0, 0, 1), b = moved * glm::vec4(0, 0, 0, 1);
  float shiftTexels = (a.x - b.x) * 512.f;  // NDC spans 2 over 1024 texels
  EXPECT_NEAR(shiftTexels, std::round(shiftTexels), 1e-2f);
}

// Which tiles a frame's planes draw with the shadow taps: where a caster's shadow can land, with
// the rest drawn without them. A shadow missed here would vanish from the ground.
TEST_F(FrameDataTest, PlanesTakeTheShadowTapsOnlyWhereACasterCanShadeThem) {
  auto* cam = camera({0.f, 6.f, -12.f}, {0.f, 0.f, 0.f});
  mesh({0.f, 0.f, 0.f}, Primitive::Plane, {60.f, 1.f, 60.f});
  auto* pole = mesh({0.f, 2.f, 0.f}, Primitive::Box, {0.3f, 4.f, 0.3f});
  auto* sun = light(eng::LightType::Directional);
  // The direction falls half a unit for each unit along +x. The pole is 4 high, so its shadow is 4
  // / 0.5 = 8 long, and the check at x = 7.5 is just inside its tip.
  sun->transform().lookAt(sun->transform().position() + glm::vec3(1.f, -0.5f, 0.f));
  const glm::vec2 screen(1280.f, 720.f);
  // Projects a world point to pixels and divides by the tile size. The cast to int drops the
  // fraction, which picks the tile that contains the point.
  auto tileAt = [&](glm::vec3 world) {
    glm::vec3 s = cam->worldToScreenPoint(world, screen);
    return glm::ivec2(int(s.x) / render::kRegionTilePixels, int(s.y) / render::kRegionTilePixels);
  };
  // Also checks that one region, and no more, holds the tile. The far edges x1 and y1 are
  // exclusive, so neighbouring rectangles may share an edge value without overlapping.
  auto shadowed = [](const render::FrameData& f, glm::ivec2 t) {
    int hits = 0, shade = 0;
    for (const render::TileRect& r : f.planeRegions)
      if (t.x >= r.x0 && t.x < r.x1 && t.y >= r.y0 && t.y < r.y1) ++hits, shade += r.shadowed;
    EXPECT_EQ(hits, 1) << "tile " << t.x << "," << t.y << " is in exactly one region";
    return shade == 1;
  };

  render::FrameData f = gather();
  ASSERT_TRUE(f.shadows);
  // The grid is rounded up so that the last partial row is covered: with 64-pixel tiles 1280 gives
  // 20 columns, and 720 gives 11.25, hence 12 rows.
  EXPECT_EQ(f.tilesX, 20);
  EXPECT_EQ(f.tilesY, 12);
  // With the sun this low the pole's shadow runs 8 m along +x, well clear of the pole on screen.
  EXPECT_TRUE(shadowed(f, tileAt({0.f, 0.f, 0.f})));
  EXPECT_TRUE(shadowed(f, tileAt({7.5f, 0.f, 0.f}))) << "the tip of the long shadow";
  EXPECT_FALSE(shadowed(f, tileAt({-8.f, 0.f, 0.f}))) << "the sunny side";
  EXPECT_FALSE(shadowed(f, tileAt({0.f, 0.f, -6.f}))) << "between the pole and the camera";
  // Adds up the tiles of all regions. A gap lowers the sum and an overlap raises it, and the total
  // must be 20 * 12 = 240.
  int area = 0;
  for (const render::TileRect& r : f.planeRegions) {
    EXPECT_TRUE(r.x0 < r.x1 && r.y0 < r.y1 && r.x0 >= 0 && r.y1 <= f.tilesY && r.x1 <= f.tilesX);
    area += (r.x1 - r.x0) * (r.y1 - r.y0);
  }
  EXPECT_EQ(area, f.tilesX * f.tilesY) << "the regions cover the screen once";

  pole->castShadows = false;
  f = gather();
  // Shadows are still on here, so the planes need a region to be drawn in; it is one rectangle
  // without taps. With the sun's shadows off, below, the list is empty instead.
  ASSERT_EQ(f.planeRegions.size(), 1u) << "nothing casts: one region without taps";
  EXPECT_FALSE(f.planeRegions[0].shadowed);

  pole->castShadows = true;
  sun->shadows = false;
  EXPECT_TRUE(gather().planeRegions.empty());
}

TEST(ShadowRegions, FootprintsMarkTheTilesTheyProjectTo) {
  glm::mat4 vp = glm::perspectiveLH_NO(glm::radians(60.f), 16.f / 9.f, 0.3f, 1000.f) *
                 glm::lookAtLH(glm::vec3(0.f), glm::vec3(0.f, 0.f, 1.f), glm::vec3(0, 1, 0));
  // A footprint has 16 points but a cube only 8 corners. The three low bits of k choose the signs,
  // so k = 8 to 15 repeat the first eight and no point is left unset.
  auto box = [](glm::vec3 c, float h) {
    render::ShadowFootprint fp;
    for (int k = 0; k < 16; ++k)
      fp.points[std::size_t(k)] =
          c + glm::vec3((k & 1) ? h : -h, (k & 2) ? h : -h, (k & 4) ? h : -h);
    return fp;
  };
  struct Case {
    const char* what;
    std::vector<render::ShadowFootprint> footprints;
    int shadowedTiles;
  };
  // The grid is 10 by 8, so 80 means the whole screen. A small box on the axis straddles the
  // centre lines and touches two columns and two rows, hence 4. A footprint behind or around the
  // camera has no usable projection and marks everything, which costs taps but loses no shadow.
  const Case cases[] = {
      {"none", {}, 0},
      {"straight ahead: the four middle tiles", {box({0.f, 0.f, 10.f}, 0.5f)}, 4},
      {"two apart", {box({-4.f, 0.f, 10.f}, 0.5f), box({4.f, 0.f, 10.f}, 0.5f)}, 8},
      {"off to the side, out of view", {box({50.f, 0.f, 10.f}, 0.5f)}, 0},
      {"behind the camera", {box({0.f, 0.f, -10.f}, 0.5f)}, 80},
      {"around the camera", {box({0.f, 0.f, 0.f}, 2.f)}, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<render::TileRect> regions = render::shadowRegions(vp, c.footprints, 10, 8);
    // Counts how often each tile is covered, stored row by row as y * 10 + x. Every entry must end
    // at 1, with no gap and no overlap.
    std::vector<int> cover(80, 0);
    int shadowed = 0;
    for (const render::TileRect& r : regions)
      for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) ++cover[std::size_t(y * 10 + x)], shadowed += r.shadowed;
    EXPECT_EQ(std::count(cover.begin(), cover.end(), 1), 80) << "every tile once";
    EXPECT_EQ(shadowed, c.shadowedTiles);
    // Without merging there could be a rectangle for each of the 80 tiles; the limit keeps the
    // list short.
    EXPECT_LE(regions.size(), 8u) << "runs are merged into rectangles";
  }
}

// Enum values are written as lower-case names in the scene data and must arrive as the matching
// constants.
TEST_F(FrameDataTest, RenderComponentsLoadFromSceneDataByName) {
  engine_->scenes().addSource("Lot", R"({"objects": [
    {"name": "Cam", "components": [{"type": "Camera", "fields": {
        "fieldOfView": 50, "nearClip": 0.1, "farClip": 300, "fog": false}}]},
    {"name": "Sun", "components": [{"type": "Light", "fields": {
        "type": "directional", "intensity": 0.8, "ambient": [0.2, 0.3, 0.4]}}]},
    {"name": "Lamp", "components": [{"type": "Light", "fields": {"type": "point", "range": 6, "spotAngle": 40}}]},
    {"name": "Road", "components": [{"type": "MeshRenderer", "fields": {
        "primitive": "plane", "size": [10, 1, 40], "color": [0.9, 0.9, 0.9],
        "texture": "paintedlines", "textureScale": [4, 1], "textureOffset": [0.5, 0]}}]},
    {"name": "Sign", "components": [{"type": "MeshRenderer", "fields": {
        "primitive": "roundedbox", "cornerRadius": 0.05, "texture": "text", "text": "P2",
        "textColor": [1, 1, 1], "emissive": [0.1, 0, 0], "castShadows": false}}]}
  ]})");
  ASSERT_TRUE(engine_->scenes().loadImmediately("Lot"));
  auto* cam = engine_->findObjectOfType<eng::Camera>();
  ASSERT_NE(cam, nullptr);
  EXPECT_FLOAT_EQ(cam->fieldOfView, 50.f);
  EXPECT_FALSE(cam->fog);
  auto lights = engine_->findObjectsOfType<eng::Light>();
  ASSERT_EQ(lights.size(), 2u);
  // Results come in scene order: index 1 is the lamp after the sun, and among the renderers below
  // 0 is the road and 1 the sign.
  EXPECT_EQ(lights[1]->type, eng::LightType::Point);
  EXPECT_FLOAT_EQ(lights[1]->range, 6.f);
  EXPECT_FLOAT_EQ(lights[1]->spotAngle, 40.f);
  auto renderers = engine_->findObjectsOfType<MeshRenderer>();
  ASSERT_EQ(renderers.size(), 2u);
  EXPECT_EQ(renderers[0]->primitive, Primitive::Plane);
  EXPECT_EQ(renderers[0]->texture, TextureKind::PaintedLines);
  EXPECT_EQ(renderers[0]->textureScale, glm::vec2(4.f, 1.f));
  EXPECT_EQ(renderers[1]->primitive, Primitive::RoundedBox);
  EXPECT_EQ(renderers[1]->text, "P2");
  EXPECT_FALSE(renderers[1]->castShadows);
}

TEST_F(FrameDataTest, UnknownEnumNamesFailTheLoadNamingFieldAndChoices) {
  struct Case {
    const char* fields;
    const char* mention;
  };
  // A wrong name must bring up the valid choices in the log, so each row looks for one that was
  // not in the input. The number 42 is the wrong kind of value, and there the message has to name
  // the field.
  const Case cases[] = {
      {R"({"type": "MeshRenderer", "fields": {"primitive": "cube3"}})", "roundedbox"},
      {R"({"type": "MeshRenderer", "fields": {"texture": "marble"}})", "paintedlines"},
      {R"({"type": "MeshRenderer", "fields": {"primitive": 42}})", "primitive"},
      {R"({"type": "Light", "fields": {"type": "spot"}})", "directional, point"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    eng::LogCapture log;
    // The source name is the same in each round, so every case relies on the new text taking the
    // place of the last.
    engine_->scenes().addSource(
        "Bad", std::string(R"({"objects": [{"name": "A", "components": [)") + c.fields + "]}]}");
    EXPECT_FALSE(engine_->scenes().loadImmediately("Bad"));
    // The guard is needed because back() on an empty list is undefined, and a missing message is
    // one of the ways this can fail.
    EXPECT_TRUE(log.contains(c.mention)) << (log.lines().empty() ? "" : log.lines().back());
  }
}

}  // namespace

namespace {

TEST(TextDecal, WidthFollowsTheFaceShapeSoLettersKeepTheirProportions) {
  struct Case {
    eng::Primitive primitive;
    glm::vec3 size;
    glm::vec2 scale;
    int width;
  };
  // The widths follow 128 pixels per unit of height: a 3 by 1 face gives 384. Repeating the text
  // twice across a 2 by 1 face leaves a square for each copy, so 128. Extreme shapes are held
  // between 32 and 2048: 100 by 0.1 would otherwise ask for 128000.
  const Case cases[] = {
      {eng::Primitive::Box, {3.f, 1.f, 0.1f}, {1.f, 1.f}, 384},
      {eng::Primitive::Plane, {4.f, 1.f, 1.f}, {1.f, 1.f}, 512},  // planes show their x-z face
      {eng::Primitive::Box, {2.f, 1.f, 0.1f}, {2.f, 1.f}, 128},   // text repeated twice across
      {eng::Primitive::Box, {100.f, 0.1f, 1.f}, {1.f, 1.f}, 2048},
      {eng::Primitive::Box, {0.01f, 5.f, 1.f}, {1.f, 1.f}, 32},
  };
  for (const Case& c : cases) {
    eng::MeshRenderer r;
    r.primitive = c.primitive;
    r.size = c.size;
    r.textureScale = c.scale;
    EXPECT_EQ(render::decalWidthFor(r), c.width) << c.size.x << "x" << c.size.y;
  }
}

}  // namespace
