// Timed sequences: which waits resume when, and that a sequence ends with its component.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/harness.h"

namespace {

// Records how far each routine has come in steps, so a test can tell from the vector which waits
// have resumed and in what order.
class Sequencer : public eng::Component {
 public:
  static void reflect(eng::TypeBuilder<Sequencer>&) {}
  std::vector<std::string> steps;

  eng::Routine waitScaled(float s) {
    steps.push_back("begin");
    co_await eng::WaitSeconds{s};
    steps.push_back("end");
  }
  eng::Routine waitUnscaled(float s) {
    steps.push_back("begin");
    co_await eng::WaitRealtime{s};
    steps.push_back("end");
  }
  eng::Routine twoFrames() {
    steps.push_back("begin");
    co_await eng::NextFrame{};
    steps.push_back("frame1");
    co_await eng::NextFrame{};
    steps.push_back("end");
  }
};

// One wait and the frame on which it should end. At 0.02 s a frame, one second takes 50 frames,
// and half a second at half speed takes 50 as well because each frame then counts for 0.01 s.
struct WaitCase {
  const char* name;
  bool unscaled;
  float seconds;
  float timeScale;
  int framesUntilEnd;  // -1: never within 200 frames
};

class Waits : public ::testing::TestWithParam<WaitCase> {};

// Steps frame by frame until the second entry appears, so the exact frame of resumption is checked
// and an early end fails as well as a late one.
TEST_P(Waits, ResumeAfterTheirTime) {
  const WaitCase& c = GetParam();
  test::Harness h;  // 0.02 s frames
  auto* seq = h.scene().createObject("S")->addComponent<Sequencer>();
  h.engine().time().setTimeScale(c.timeScale);
  seq->startRoutine(c.unscaled ? seq->waitUnscaled(c.seconds) : seq->waitScaled(c.seconds));
  ASSERT_EQ(seq->steps, std::vector<std::string>{"begin"}) << "the first step runs at once";
  int frames = 0;
  // The limit of 200 frames keeps the case that stands still at time scale 0 from looping forever.
  while (seq->steps.size() < 2 && frames < 200) {
    h.step();
    ++frames;
  }
  // A routine that did not finish counts as -1, which the table uses for that outcome.
  EXPECT_EQ(seq->steps.size() == 2 ? frames : -1, c.framesUntilEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Waits,
    ::testing::Values(WaitCase{"ScaledOneSecond", false, 1.f, 1.f, 50},
                      WaitCase{"ScaledZeroIsNextFrame", false, 0.f, 1.f, 1},
                      WaitCase{"ScaledStandsStillAtScaleZero", false, 0.5f, 0.f, -1},
                      WaitCase{"ScaledAtHalfSpeed", false, 0.5f, 0.5f, 50},
                      WaitCase{"UnscaledGoesOnAtScaleZero", true, 1.f, 0.f, 50},
                      WaitCase{"UnscaledZeroIsNextFrame", true, 0.f, 0.f, 1}),
    [](const auto& p) { return p.param.name; });

TEST(Routines, NextFrameResumesOncePerFrame) {
  test::Harness h;
  auto* seq = h.scene().createObject("S")->addComponent<Sequencer>();
  seq->startRoutine(seq->twoFrames());
  h.step();
  EXPECT_EQ(seq->steps, (std::vector<std::string>{"begin", "frame1"}));
  h.step();
  EXPECT_EQ(seq->steps, (std::vector<std::string>{"begin", "frame1", "end"}));
  // A finished routine must be dropped from its component, not merely stop adding steps.
  EXPECT_FALSE(seq->hasRoutines());
}

// The frame visits only components that have routines: one that gets its first routine, or a
// new one after all its earlier ones ended, must be visited again.
TEST(Routines, ARoutineStartedLaterOnAComponentWithoutOneStillRuns) {
  test::Harness h;
  auto* seq = h.scene().createObject("S")->addComponent<Sequencer>();
  h.step(3);  // frames with nothing to resume
  seq->startRoutine(seq->twoFrames());
  h.step(2);
  EXPECT_EQ(seq->steps, (std::vector<std::string>{"begin", "frame1", "end"}));
  // Lets frames pass after the first routine has ended, so the component has none left when the
  // second one starts.
  h.step(2);
  seq->startRoutine(seq->twoFrames());
  h.step(2);
  EXPECT_EQ(seq->steps,
            (std::vector<std::string>{"begin", "frame1", "end", "begin", "frame1", "end"}));
}

TEST(Routines, EndWhenTheObjectIsSwitchedOffOrDestroyed) {
  test::Harness h;
  auto* off = h.scene().createObject("Off")->addComponent<Sequencer>();
  auto* gone = h.scene().createObject("Gone")->addComponent<Sequencer>();
  off->startRoutine(off->waitScaled(0.1f));
  gone->startRoutine(gone->waitScaled(0.1f));
  // Both routines are ended before their wait is over, one by switching the object off and one by
  // destroying it. The step then gives the frame a chance to resume them wrongly.
  off->gameObject().setActive(false);
  h.scene().destroy(&gone->gameObject());
  h.step();
  EXPECT_FALSE(off->hasRoutines());
  // Switching the object on again must not revive the routine: 0.5 s is well past its 0.1 s wait,
  // yet "end" does not appear.
  off->gameObject().setActive(true);
  h.stepSeconds(0.5f);
  EXPECT_EQ(off->steps, std::vector<std::string>{"begin"});
}

TEST(Routines, DisablingTheComponentAloneKeepsItsRoutinesRunning) {
  test::Harness h;
  auto* seq = h.scene().createObject("S")->addComponent<Sequencer>();
  seq->startRoutine(seq->waitScaled(0.1f));
  // Unlike switching off the object, this leaves the wait running.
  seq->setEnabled(false);
  h.stepSeconds(0.2f);
  EXPECT_EQ(seq->steps, (std::vector<std::string>{"begin", "end"}));
}

TEST(Routines, InvokeRunsAfterTheDelayInScaledTime) {
  test::Harness h;
  auto* seq = h.scene().createObject("S")->addComponent<Sequencer>();
  int calls = 0;
  seq->invoke([&] { ++calls; }, 0.1f);
  // The delay of 0.1 s is five frames of 0.02 s, so four frames are too few and the next one makes
  // the call. Ten further frames show that it does not repeat.
  h.step(4);
  EXPECT_EQ(calls, 0);
  h.step();
  EXPECT_EQ(calls, 1);
  h.step(10);
  EXPECT_EQ(calls, 1);
}

TEST(Routines, ARoutineThatSwitchesItsOwnObjectOffStopsCleanly) {
  test::Harness h;
  struct SelfStopper : eng::Component {
    static void reflect(eng::TypeBuilder<SelfStopper>&) {}
    bool after = false;
    eng::Routine run() {
      co_await eng::NextFrame{};
      // Ends the routine from inside its own step. The code up to the next co_await still runs,
      // but the routine must not be resumed after it.
      gameObject().setActive(false);
      co_await eng::NextFrame{};
      after = true;
    }
  };
  auto* s = h.scene().createObject("S")->addComponent<SelfStopper>();
  s->startRoutine(s->run());
  h.step(3);
  EXPECT_FALSE(s->after);
  EXPECT_FALSE(s->hasRoutines());
}

TEST(Routines, ExceptionInARoutineIsLoggedAndTheFrameGoesOn) {
  test::Harness h;
  struct Thrower : eng::Component {
    static void reflect(eng::TypeBuilder<Thrower>&) {}
    eng::Routine run() {
      co_await eng::NextFrame{};
      // Thrown after the first wait, so it comes up while the frame resumes routines and not in
      // startRoutine. The routine is over afterwards.
      throw std::runtime_error("boom");
    }
  };
  auto* t = h.scene().createObject("T")->addComponent<Thrower>();
  t->startRoutine(t->run());
  h.step(2);
  EXPECT_TRUE(h.log().contains("boom"));
  EXPECT_FALSE(t->hasRoutines());
}

}  // namespace
