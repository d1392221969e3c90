// The frame function's guards: a bounded number of fixed steps per frame, and no nested frames.
#include <gtest/gtest.h>

#include <functional>

#include "platform/host/engine_host.h"
#include "support/harness.h"

namespace {

// Counts its hook calls, and through onUpdate lets a test run code in the middle of a frame.
struct StepCounter : eng::Component {
  static void reflect(eng::TypeBuilder<StepCounter>&) {}
  int fixedSteps = 0;
  int updates = 0;
  std::function<void(StepCounter&)> onUpdate;
  void fixedUpdate() override { ++fixedSteps; }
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
