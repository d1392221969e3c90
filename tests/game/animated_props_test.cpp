// Spinner, scrolling texture and pendulum against game time, including the paused clock.

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "game/presentation/animated_props.h"
#include "game/support/game_fixture.h"
#include "platform/engine.h"
#include "platform/host/engine_host.h"
#include "platform/object.h"
#include "platform/render.h"

namespace {

// Plays a small scene of moving props and compares each pose with a formula in game time. SetUp
// loads the scene after the game has started; the helpers read back yaw, swing and texture offset
// once a test has stepped or stopped the clock. Expected values come from the time the engine
// reports, so a step need not last exactly as long as asked.
class AnimatedProps : public test::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    start();
    // Still leaves its rotator's fields unset and Scroller sets only the horizontal speed, so the
    // tests cover defaults too.
    ASSERT_TRUE(h().loadJson("Props", R"({"objects": [
      {"name": "Still", "rotation": [0, 30, 0], "components": [{"type": "SimpleRotator"}]},
      {"name": "Spinner", "components": [{"type": "SimpleRotator", "fields": {"rotationSpeed": 90, "direction": [0, 1, 0]}}]},
      {"name": "Quad", "components": [{"type": "MeshRenderer"}]},
      {"name": "Scroller", "components": [{"type": "scrollTexture", "fields": {"quadObject": "Quad", "scrollSpeed_X": 0.5}}]},
      {"name": "Pendulum", "rotation": [0, 45, 0], "components": [{"type": "Blob"}]}]})"));
  }
  float yaw(const char* path) { return h().object(path)->transform().eulerAngles().y; }
  float swing() {
    // A swing to the negative side can read as an angle just under 360: 340 becomes -20, which
    // compares with a signed sine.
    float z = h().object("Pendulum")->transform().localEulerAngles().z;
    return z > 180.f ? z - 360.f : z;
  }
  glm::vec2 offset() { return h().component<eng::MeshRenderer>("Quad")->material().textureOffset; }
};

TEST_F(AnimatedProps, AtGameTimeZeroThePendulumIsUprightAndTheTextureUnmoved) {
  // The clock must stop before the first step, so that the props first run at time zero, where the
  // sine is 0.
  h().engine().time().setTimeScale(0.f);
  h().step();
  EXPECT_NEAR(swing(), 0.f, 1e-4f);
  EXPECT_NEAR(h().object("Pendulum")->transform().localEulerAngles().y, 0.f, 1e-3f)
      << "the editor rotation is replaced";
  EXPECT_EQ(offset(), glm::vec2(0.f));
}

TEST_F(AnimatedProps, EachFollowsGameTime) {
  h().step();
  const double t0 = h().engine().time().time();
  const float yaw0 = yaw("Spinner");
  h().stepSeconds(1.f);
  const double t = h().engine().time().time();
  EXPECT_NEAR(yaw("Spinner") - yaw0, 90.f * float(t - t0), 0.05f);
  EXPECT_NEAR(yaw("Still"), 30.f, 1e-3f) << "direction (0, 0, 0) does not move";
  EXPECT_NEAR(swing(), 30.f * std::sin(t * 1.1), 1e-3f);
  EXPECT_NEAR(offset().x, -t * 0.5, 1e-4f);
  EXPECT_NEAR(offset().y, -t * 0.8, 1e-4f);
}

// A level's pendulum carries a collider: every physics step must meet it where the step's own
// time puts it, also when a long frame runs several steps.
TEST_F(AnimatedProps, EachPhysicsStepMeetsThePendulumAtTheStepsTime) {
  h().step();
  std::vector<std::pair<double, float>> seen;  // the step's start, the swing it met
  // The fixed clock has already advanced when the observer runs, so one step is taken off.
  h().host().setStepObserver([&] {
    seen.emplace_back(h().engine().time().fixedTime() - eng::Time::kFixedDeltaTime, swing());
  });
  // Thirty frames of 0.047 s make 1.41 s, and more than 60 steps in them means over two a frame on
  // average.
  for (int i = 0; i < 30; ++i) h().host().frame(0.047f);
  // The observer holds a reference to the local vector, so it is removed before that goes.
  h().host().setStepObserver({});
  ASSERT_GT(seen.size(), 60u);
  for (const auto& [t, z] : seen) EXPECT_NEAR(z, 30.f * std::sin(t * 1.1), 1e-3f) << t;
}

TEST_F(AnimatedProps, NothingMovesWhileTheTimeScaleIsZero) {
  h().stepSeconds(0.5f);
  const float spin = yaw("Spinner"), pendulum = swing();
  const glm::vec2 scroll = offset();
  h().engine().time().setTimeScale(0.f);
  h().stepSeconds(1.f);
  EXPECT_EQ(yaw("Spinner"), spin);
  EXPECT_EQ(swing(), pendulum);
  EXPECT_EQ(offset(), scroll);
}

TEST_F(AnimatedProps, AScrollerWithoutARendererSaysSoAndDoesNothing) {
  ASSERT_TRUE(h().loadJson("Bare", R"({"objects": [{"name": "Empty"},
      {"name": "Scroller", "components": [{"type": "scrollTexture", "fields": {"quadObject": "Empty"}}]}]})"));
  h().step(2);
  EXPECT_TRUE(h().log().contains("quadObject has no MeshRenderer"));
}

}  // namespace
