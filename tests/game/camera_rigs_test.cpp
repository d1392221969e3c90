// The orbit view, the station cameras, the followers and the vehicle rig, each on a few plain
// scene objects stepped by hand.

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <string>
#include <vector>

#include "game/presentation/look_at.h"
#include "game/presentation/orbit_camera.h"
#include "game/presentation/station_cameras.h"
#include "game/presentation/vehicle_rig.h"
#include "game/shared/pref_keys.h"
#include "game/support/game_fixture.h"
#include "platform/engine.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/preferences.h"
#include "platform/render.h"

namespace {

// Checks camera components by loading a few objects as JSON, stepping frames by hand and comparing
// the resulting transforms with the targets' own. The fixture's load helper builds the scene and
// runs one frame, so a test starts with components that have already updated once; preferences
// that choose a car must therefore be set before it. The orbit tests feed mouse axes through drag,
// one frame a call, and share a static switch that the fixture puts back around each test.
// Rotations are mostly compared by the angle between them in degrees.
float angleBetween(glm::quat a, glm::quat b) {
  // A quaternion and its negative are the same rotation, hence the absolute value. Rounding can
  // push the dot product of equal rotations just above 1, where acos gives NaN, hence the cap.
  return glm::degrees(2.f * std::acos(std::min(1.f, std::abs(glm::dot(a, b)))));
}

class CameraRigs : public test::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // RotateIt is static and outlives the scene, so it is cleared before the game starts and again
    // in TearDown; otherwise one test's drag mode would carry into the next.
    CustomCamOrbit::RotateIt = false;
    start();
  }
  void TearDown() override {
    CustomCamOrbit::RotateIt = false;
    GameTest::TearDown();
  }
  // Takes the inside of the objects array, without its brackets. It returns void because
  // ASSERT_TRUE can only be used in such a function.
  void load(const std::string& objects) {
    ASSERT_TRUE(h().loadJson("Rigs", R"({"objects": [)" + objects + "]}"));
    h().step();
  }
  // Extra fields are pasted straight after the rest reference, so a non-empty string must begin
  // with a comma. The scene says nothing about frozen rotation, which leaves that to the
  // component.
  CustomCamOrbit* orbit(const std::string& fields = "") {
    load(R"({"name": "Rest", "rotation": [15, 0, 0]},
            {"name": "Orbit", "components": [{"type": "Rigidbody", "fields": {"useGravity": false}},
              {"type": "CustomCamOrbit", "fields": {"defaultRotationReferance": "Rest")" +
         fields + "}}]}");
    return get<CustomCamOrbit>("Orbit");
  }
  /// One frame whose pointer drag reads (dx, dy) on the mouse axes.
  void drag(float dx, float dy = 0.f) {
    // Both axes are written on every call, so leaving out dy also ends an earlier vertical drag.
    h().host().input().setAxis("Mouse X", dx);
    h().host().input().setAxis("Mouse Y", dy);
    h().step();
  }
};

TEST_F(CameraRigs, ClampAngleWrapsOnceThenClamps) {
  struct Case {
    float angle, min, max, expected;
  };
  // One turn at most is added or taken off before clamping: -400 becomes -40 and clamps to -20,
  // while 800 becomes 440 and not 80. Exactly -360 is not wrapped, or it would give 0 instead of
  // the lower limit -20.
  const Case cases[] = {{-400, -20, 80, -20},  {370, -20, 80, 10},     {50, -20, 80, 50},
                        {100, -20, 80, 80},    {-30, -20, 80, -20},    {-360, -20, 80, -20},
                        {800, -720, 720, 440}, {-300, -400, 400, -300}};
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(CustomCamOrbit::ClampAngle(c.angle, c.min, c.max), c.expected)
        << c.angle << " in [" << c.min << ", " << c.max << "]";
}

TEST_F(CameraRigs, OrbitStartsAtRestWithItsBodyRotationFrozen) {
  CustomCamOrbit* o = orbit();
  EXPECT_LT(angleBetween(h().object("Orbit")->transform().localRotation(),
                         h().object("Rest")->transform().localRotation()),
            0.01f);
  EXPECT_TRUE(h().component<eng::Rigidbody>("Orbit")->freezeRotation());
  EXPECT_NEAR(o->x, 0.f, 1e-3f);
}

TEST_F(CameraRigs, WithRotateItOffTheViewHoldsStillButTheAxesAreStillRead) {
  CustomCamOrbit* o = orbit();
  const glm::quat before = h().object("Orbit")->transform().localRotation();
  drag(3.f, -2.f);
  EXPECT_EQ(o->mouseX, 3.f);
  EXPECT_EQ(o->mouseY, -2.f);
  // The raw readings are stored, but the smoothed axis that drives the yaw stays at zero.
  EXPECT_EQ(o->xAxis, 0.f);
  EXPECT_EQ(h().object("Orbit")->transform().localRotation(), before);
}

TEST_F(CameraRigs, TheSmoothedDragStepsByHalvesWithoutSnapping) {
  CustomCamOrbit* o = orbit();
  CustomCamOrbit::RotateIt = true;
  // The smoothed axis moves 0.5 a frame towards the raw one and never lands on 1.2: it passes to
  // 1.5, falls back to 1 and rises again. At 1.5 the yaw gains 1.5 x 250 x 0.02 = 7.5 degrees. The
  // whole list adds up to 35 degrees, which stays clear of the limit of 80 that would cut a step
  // short.
  const std::vector<std::pair<float, float>> steps = {{1.2f, 0.5f}, {1.2f, 1.f},  {1.2f, 1.5f},
                                                      {1.2f, 1.f},  {1.2f, 1.5f}, {0.f, 1.f},
                                                      {0.f, 0.5f},  {0.f, 0.f},   {0.f, 0.f}};
  float lastX = o->x;
  for (auto [axis, expected] : steps) {
    drag(axis);
    EXPECT_FLOAT_EQ(o->xAxis, expected) << "axis " << axis;
    // The yaw moves by xAxis x xSpeed x 0.02 each frame, whatever the frame time.
    EXPECT_NEAR(o->x - lastX, expected * 250.f * 0.02f, 1e-3f);
    lastX = o->x;
  }
}

TEST_F(CameraRigs, DraggingPastTheLimitsHoldsYawAndPitchAndTheViewEasesThere) {
  CustomCamOrbit* o = orbit();
  CustomCamOrbit::RotateIt = true;
  // A negative vertical axis raises the pitch, so this drag drives both angles to their upper
  // limits. The view trails behind the angles, and the many frames let it close to within half a
  // degree.
  for (int i = 0; i < 200; ++i) drag(5.f, -5.f);
  EXPECT_FLOAT_EQ(o->x, 80.f);
  EXPECT_FLOAT_EQ(o->y, 80.f);
  const glm::quat target = eng::Transform::fromEuler({80.f, 80.f, 0.f});
  EXPECT_LT(angleBetween(h().object("Orbit")->transform().localRotation(), target), 0.5f);
}

TEST_F(CameraRigs, ResetRotationKeepsTheOrbitAnglesSoTheViewEasesBackLater) {
  // The wider yaw limits keep the drag from being clamped. In half steps up to 2, ten frames sum
  // to 17, which is 85 degrees and past the limit of 80 seen without these fields.
  CustomCamOrbit* o = orbit(R"(, "xMinLimit": -180, "xMaxLimit": 180)");
  CustomCamOrbit::RotateIt = true;
  for (int i = 0; i < 10; ++i) drag(2.f);
  const float yaw = o->x;
  ASSERT_GT(yaw, 20.f);
  // Only the transform goes back to rest; the stored yaw stays, and the next frame with RotateIt
  // on turns the view towards it again.
  o->resetRotation();
  EXPECT_EQ(o->x, yaw);
  EXPECT_LT(angleBetween(h().object("Orbit")->transform().localRotation(),
                         h().object("Rest")->transform().localRotation()),
            0.01f);
  drag(0.f);
  EXPECT_GT(angleBetween(h().object("Orbit")->transform().localRotation(),
                         h().object("Rest")->transform().localRotation()),
            0.5f)
      << "the next active frame eases towards the kept yaw again";
}

TEST_F(CameraRigs, SwitchCameraStepsThroughFourStationsAndWrapsInTheSameFrame) {
  std::string stations;
  // Each station has its own position and heading, so a wrong index shows in both checks. Every
  // entry ends in a comma because more objects follow.
  for (int i = 0; i < 4; ++i)
    stations += R"({"name": "S)" + std::to_string(i) + R"(", "position": [)" +
                std::to_string(i * 10) + R"(, 2, 0], "rotation": [0, )" + std::to_string(i * 90) +
                ", 0]},";
  load(stations + R"({"name": "Cam"}, {"name": "Switcher", "components": [{"type": "SwitchCamera",
        "fields": {"pos": ["S0", "S1", "S2", "S3"], "cameraMain": "Cam"}}]})");
  auto* sw = get<SwitchCamera>("Switcher");
  eng::GameObject* cam = h().object("Cam");
  // The index starts at 0, so the fourth switch runs past the last station and must read 0 after
  // that same step, with the camera already there.
  for (int expected : {1, 2, 3, 0}) {
    sw->Switch();
    h().step();
    EXPECT_EQ(sw->x, expected);
    EXPECT_NEAR(cam->transform().position().x, expected * 10.f, 1e-4f);
    EXPECT_LT(angleBetween(cam->transform().rotation(),
                           h().object("S" + std::to_string(expected))->transform().rotation()),
              0.01f);
  }
  // An index below the range also falls back to station 0, rather than wrapping round to another
  // one.
  sw->x = -3;
  h().step();
  EXPECT_EQ(sw->x, 0);
  EXPECT_NEAR(cam->transform().position().x, 0.f, 1e-4f);
}

TEST_F(CameraRigs, StickWithItJumpsToItsStationsAndOnlyTheNormalOneLogs) {
  load(R"({"name": "Normal", "position": [1, 2, 3], "rotation": [0, 45, 0]},
          {"name": "Drop", "position": [-4, 5, 6], "rotation": [20, 0, 0]},
          {"name": "Cam", "components": [{"type": "stickWithIt", "fields": {"targetPosition": ["Normal", "Drop"]}}]})");
  auto* stick = get<stickWithIt>("Cam");
  eng::Transform& cam = h().object("Cam")->transform();
  // The jump happens inside the call, so no step is needed before the checks. The second entry of
  // targetPosition is the drop station, the first the normal one.
  stick->CameraPassengerDropPos();
  EXPECT_NEAR(glm::distance(cam.position(), glm::vec3(-4, 5, 6)), 0.f, 1e-5f);
  EXPECT_EQ(h().log().count("NormalCamPos01"), 0);
  stick->CameraNormalPos();
  EXPECT_NEAR(glm::distance(cam.position(), glm::vec3(1, 2, 3)), 0.f, 1e-5f);
  EXPECT_LT(angleBetween(cam.rotation(), h().object("Normal")->transform().rotation()), 0.01f);
  EXPECT_EQ(h().log().count("NormalCamPos01"), 1);
}

TEST_F(CameraRigs, TheOffsetFollowerAndTheLookAtsTrackTheirTargets) {
  load(R"({"name": "Target", "position": [10, 0, 0]},
          {"name": "Follower", "rotation": [0, 30, 0], "components": [{"type": "stickWithIt1",
             "fields": {"targetPosition": "Target", "adjustPosition": [0, 8, -3]}}]},
          {"name": "Watcher", "position": [0, 1, 0], "components": [{"type": "LookAt", "fields": {"target": "Target"}}]},
          {"name": "Guard", "position": [0, 1, 20], "components": [{"type": "Cam2Follow", "fields": {"aiTrain": "Target"}}]},
          {"name": "Idle", "components": [{"type": "LookAt"}]})");
  eng::GameObject* target = h().object("Target");
  // The target moves after the first frame, so a component that read its position only once would
  // fail here.
  target->transform().setPosition({-5.f, 0.f, 7.f});
  h().step();
  eng::Transform& follower = h().object("Follower")->transform();
  // The offset is added along the world axes: (-5, 0, 7) plus (0, 8, -3) gives (-5, 8, 4), not
  // turned by the follower's own yaw of 30.
  EXPECT_NEAR(glm::distance(follower.position(), glm::vec3(-5, 8, 4)), 0.f, 1e-4f);
  EXPECT_NEAR(follower.eulerAngles().y, 30.f, 1e-3f) << "rotation untouched";
  for (const char* path : {"Watcher", "Guard"}) {
    eng::Transform& t = h().object(path)->transform();
    glm::vec3 toTarget = glm::normalize(target->transform().position() - t.position());
    EXPECT_GT(glm::dot(t.forward(), toTarget), 0.9999f) << path;
  }
  EXPECT_EQ(h().object("Idle")->transform().rotation(), glm::quat(1, 0, 0, 0));
}

TEST_F(CameraRigs, TheVehicleRigRidesOnTheChosenCarAndFallsBackToTheFirst) {
  const std::string scene = R"({"name": "CarA", "position": [0, 0, 0]},
          {"name": "CarB", "position": [20, 1, 5], "rotation": [10, 90, 5]},
          {"name": "Seat", "components": [{"type": "VehicleRig", "fields": {"cars": ["CarA", "CarB"], "offset": [0, 1, 0.5]}}]},
          {"name": "Level", "components": [{"type": "VehicleRig", "fields": {"cars": ["CarA", "CarB"], "offset": [0, 1, 0.5], "yawOnly": true}}]})";
  // The preference has to be there before load, whose first step already places the rigs.
  h().prefs().setInt(game::keys::kPlayerCarSelected, 1);
  load(scene);
  eng::Transform& car = h().object("CarB")->transform();
  eng::Transform& seat = h().object("Seat")->transform();
  // Here the offset is in the car's own frame, so it tilts with CarB's pitch and roll.
  EXPECT_NEAR(glm::distance(seat.position(), car.transformPoint({0, 1, 0.5f})), 0.f, 1e-4f);
  EXPECT_LT(angleBetween(seat.rotation(), car.rotation()), 0.01f);
  eng::Transform& level = h().object("Level")->transform();
  EXPECT_NEAR(level.up().y, 1.f, 1e-5f) << "yawOnly stays level";
  EXPECT_NEAR(level.eulerAngles().y, 90.f, 0.5f);

  // Index 7 lies outside the two cars, so the rig takes entry 0 and logs that it did.
  h().prefs().setInt(game::keys::kPlayerCarSelected, 7);
  load(scene);
  EXPECT_EQ(get<VehicleRig>("Seat")->target(), h().object("CarA"));
  EXPECT_TRUE(h().log().contains("outside cars (2 entries); following entry 0"));
}

// The driven car's glass goes while the cabin view is active and comes back with each switch
// away; a part already switched off by someone else is left off.
TEST_F(CameraRigs, TheCabinViewHidesTheChosenCarsGlassOnlyWhileItIsActive) {
  h().prefs().setInt(game::keys::kPlayerCarSelected, 1);
  // Both cars have a part called Glass, which shows that names are looked up under the chosen car
  // only. No car has a part called Missing, and the view must cope with that.
  load(
      R"({"name": "CarA", "children": [{"name": "Glass", "components": [{"type": "MeshRenderer"}]}]},
          {"name": "CarB", "children": [{"name": "Glass", "components": [{"type": "MeshRenderer"}]},
            {"name": "Tint", "components": [{"type": "MeshRenderer"}]}]},
          {"name": "Inside", "active": false, "components": [
            {"type": "VehicleRig", "fields": {"cars": ["CarA", "CarB"]}},
            {"type": "CabinView", "fields": {"outsideOnly": ["Glass", "Tint", "Missing"]}}]})");
  auto drawn = [&](const char* path) { return get<eng::MeshRenderer>(path)->enabled(); };
  // Switched off before the view first opens, so leaving the view must not turn it on.
  get<eng::MeshRenderer>("CarB/Tint")->setEnabled(false);
  eng::GameObject* inside = h().object("Inside");
  // The second visit shows that hiding and restoring work again after a full round.
  for (int visit = 0; visit < 2; ++visit) {
    SCOPED_TRACE(visit);
    inside->setActive(true);  // before its first frame: the rig has not started yet
    EXPECT_FALSE(drawn("CarB/Glass"));
    EXPECT_TRUE(drawn("CarA/Glass")) << "not the car driven";
    h().step();
    inside->setActive(false);
    EXPECT_TRUE(drawn("CarB/Glass"));
    EXPECT_FALSE(drawn("CarB/Tint"));
  }
}

TEST_F(CameraRigs, MountEaseGlidesOntoTheMountAndSnapsWithoutSharpness) {
  load(R"({"name": "Mount", "position": [5, 5, 5], "children": [
            {"name": "Cam", "position": [0, 0, -4], "rotation": [0, 40, 0], "components": [{"type": "MountEase"}]},
            {"name": "Snap", "position": [1, 0, 0], "components": [{"type": "MountEase", "fields": {"sharpness": 0}}]}]})");
  eng::Transform& cam = h().object("Mount/Cam")->transform();
  // One frame has run in load, so the camera must have left its start 4 units away without having
  // arrived yet.
  const float first = glm::length(cam.localPosition());
  EXPECT_GT(first, 0.f);
  EXPECT_LT(first, 4.f);
  h().stepSeconds(2.f);
  // The comparison is exact, so the glide has to finish on the mount and not just come close to
  // it.
  EXPECT_EQ(cam.localPosition(), glm::vec3(0.f));
  EXPECT_EQ(cam.localRotation(), glm::quat(1, 0, 0, 0));
  EXPECT_EQ(h().object("Mount/Snap")->transform().localPosition(), glm::vec3(0.f));
}

}  // namespace
