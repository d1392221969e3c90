// The frame function's guards: a bounded number of fixed steps per frame, and no nested frames;
// the clock of the fixed steps and the host's step and frame observers.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/host/engine_host.h"
#include "support/harness.h"

namespace {

struct StepCounter : eng::Component {
  static void reflect(eng::TypeBuilder<StepCounter>&) {}
  int fixedSteps = 0;
  int updates = 0;
  std::function<void(StepCounter&)> onUpdate;
  std::function<void(StepCounter&)> onFixedUpdate;
  void fixedUpdate() override {
    ++fixedSteps;
    if (onFixedUpdate) onFixedUpdate(*this);
  }
  void update() override {
    ++updates;
    if (onUpdate) onUpdate(*this);
  }
};

struct StepCase {
  const char* what;
  float timeScale;
  float delta;
  int steps;      ///< fixed steps in the frame
  int nextSteps;  ///< in a following frame of 0.01 s: what the first one left over
};

class FixedSteps : public ::testing::TestWithParam<StepCase> {};

// The second frame shows what became of the remainder. At scale 1, 0.25 s holds 12 steps of 0.02 s
// and leaves 0.01 s, which completes one step with the next 0.01 s. At scale 4, 16 of 50 steps run
// and the rest is dropped: the next frame runs just the 2 steps of its own 0.04 s, where a kept
// backlog would give 16 again.
TEST_P(FixedSteps, RunUpToTheCapAndDropTheRest) {
  const StepCase& c = GetParam();
  test::Harness h;
  auto* counter = h.scene().createObject("C")->addComponent<StepCounter>();
  h.step();  // starts the counter
  counter->fixedSteps = 0;
  h.engine().time().setTimeScale(c.timeScale);
  eng::host(h.engine()).frame(c.delta);
  EXPECT_EQ(counter->fixedSteps, c.steps);
  counter->fixedSteps = 0;
  eng::host(h.engine()).frame(0.01f);
  EXPECT_EQ(counter->fixedSteps, c.nextSteps);
}

// The harness's first frame of 0.02 s leaves nothing in the accumulator.
INSTANTIATE_TEST_SUITE_P(
    Table, FixedSteps,
    ::testing::Values(StepCase{"the longest frame at time scale 1", 1.f, 0.25f, 12, 1},
                      StepCase{"a long stall clamped to the longest frame", 1.f, 30.f, 12, 1},
                      StepCase{"time scale 4: 50 steps wanted", 4.f, 0.25f, 16, 2},
                      StepCase{"time scale 1000", 1000.f, 0.25f, 16, 16},
                      StepCase{"time scale 0", 0.f, 0.25f, 0, 0},
                      StepCase{"a negative delta", 1.f, -1.f, 0, 0}),
    [](const auto& p) {
      // GoogleTest does not accept spaces or punctuation in a parameter name, so these become
      // underscores.
      std::string name = p.param.what;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// A level's ending sets the time scale to 0 from inside a step; the steps the frame had left must
// not run, or what the ending froze would depend on how the frames cut the steps up.
TEST(Frame, AStepThatStopsTimeIsTheFramesLast) {
  test::Harness h;
  auto* counter = h.scene().createObject("C")->addComponent<StepCounter>();
  h.step();
  counter->fixedSteps = 0;
  counter->onFixedUpdate = [](StepCounter& c) {
    if (c.fixedSteps == 2) c.engine().time().setTimeScale(0.f);
  };
  eng::host(h.engine()).frame(0.1f);  // five steps' worth
  EXPECT_EQ(counter->fixedSteps, 2);
  counter->onFixedUpdate = nullptr;
  h.engine().time().setTimeScale(1.f);
  eng::host(h.engine()).frame(0.f);
  EXPECT_EQ(counter->fixedSteps, 5) << "the time it stopped with runs once time goes on";
}

// However frames cut the steps up, the fixed clock reads steps x 0.02 s, the step observer sees
// each step once its physics has run, and the frame observer each frame once.
TEST(Frame, TheFixedClockAndTheObserversFollowTheSteps) {
  for (float dt : {0.005f, 0.0167f, 0.047f, 0.25f}) {
    SCOPED_TRACE(dt);
    test::Harness h;
    auto* counter = h.scene().createObject("C")->addComponent<StepCounter>();
    h.step();
    counter->fixedSteps = 0;
    const double clock0 = h.engine().time().fixedTime();
    std::vector<double> seenInSteps, seenAfterSteps;
    counter->onFixedUpdate = [&](StepCounter& c) {
      seenInSteps.push_back(c.engine().time().fixedTime() - clock0);
      EXPECT_TRUE(c.engine().time().inFixedStep());
    };
    int frames = 0;
    h.host().setStepObserver([&] {
      seenAfterSteps.push_back(h.engine().time().fixedTime() - clock0);
      EXPECT_FALSE(h.engine().time().inFixedStep());
    });
    h.host().setFrameObserver([&] { ++frames; });
    for (int i = 0; i < 40; ++i) h.host().frame(dt);
    ASSERT_EQ(seenAfterSteps.size(), static_cast<std::size_t>(counter->fixedSteps));
    ASSERT_GT(counter->fixedSteps, 0);
    EXPECT_EQ(frames, 40);
    // Whole steps of the float step add up exactly in the double clock.
    const double step = eng::Time::kFixedDeltaTime;
    for (std::size_t i = 0; i < seenAfterSteps.size(); ++i) {
      EXPECT_EQ(seenInSteps[i], step * i) << "a step reads the time it began at";
      EXPECT_EQ(seenAfterSteps[i], step * (i + 1));
    }
    h.host().setStepObserver({});
    h.host().setFrameObserver({});
  }
}

TEST(Frame, ACallFromInsideAFrameRunsNothing) {
  test::Harness h;
  auto* counter = h.scene().createObject("C")->addComponent<StepCounter>();
  // Were the inner call carried out, its update would call frame() again without end.
  counter->onUpdate = [](StepCounter& c) { eng::host(c.engine()).frame(0.02f); };
#ifdef NDEBUG
  long before = h.engine().time().frameCount();
  h.step(2);
  EXPECT_EQ(h.engine().time().frameCount(), before + 2);
  EXPECT_EQ(counter->updates, 2);
  // One message for each of the two outer frames, which still complete and count as usual.
  EXPECT_EQ(h.log().count(
                "ENGINE: frame() called during a frame (from a component hook?); the call is "
                "ignored. Only the runtime's loop runs frames: use invoke() or a routine to act "
                "later."),
            2);
  EXPECT_FALSE(h.engine().inFrame());
#else
  // The death test runs the step in a child process, so the abort does not end the test program.
  EXPECT_DEATH(h.step(), "called during a frame");
#endif
}

}  // namespace
