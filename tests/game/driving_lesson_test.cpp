// The first level's lesson on the gameplay fixture: its hints come one at a time as each
// applies, finishing the level or Skip ends it for good, and a failed attempt leaves it for the
// next one.
#include <gtest/gtest.h>

#include "game/gameplay/driving_lesson.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/level_triggers.h"
#include "game/shared/pref_keys.h"
#include "game/support/game_fixture.h"
#include "platform/engine.h"
#include "platform/object.h"
#include "platform/preferences.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace {

using Step = DrivingLesson::Step;
namespace keys = game::keys;

// Loads the gameplay scene with a lesson object added, shifts the car by hand and checks which
// hint the box shows. play() stores the level, loads the scene and hangs a bay under the level's
// root; moveCar() then steps the engine so the lesson can react. The current step starts over with
// each play(), while the done flag sits in the preferences and outlasts the reload.
constexpr const char* kLesson = R"([{"name": "Lesson",
  "components": [{"type": "DrivingLesson", "fields": {"box": "Lesson/Box", "text": "Lesson/Box/Text"}}],
  "children": [{"name": "Box", "active": false, "children": [{"name": "Text", "components": [{"type": "Text"}]}]}]}])";

class Lesson : public test::GameTest {
 protected:
  Managers::GameManager& gm() { return *get<Managers::GameManager>("Level"); }
  DrivingLesson& lesson() { return *get<DrivingLesson>("Lesson"); }
  eng::GameObject& car() { return *gm().car.get(); }
  /// The fixture on `level` with the lesson and a bay 40 m ahead of the car's start.
  void play(int level) {
    // The game starts once per test; later calls only reload the scene, so stored preferences
    // carry over.
    if (!started_) start(), started_ = true;
    h().prefs().setInt(keys::kCurrentLevel, level);
    test::GameplaySceneOptions options;
    options.extraObjects = kLesson;
    loadGameplay(options);
    h().step();
    if (eng::GameObject* root = h().object("Levels/L" + std::to_string(level))) {
      eng::GameObject* bay = h().scene().createObject("Bay", root);
      // Placed relative to the car, so the distances in the tests do not depend on where the level
      // starts it.
      bay->transform().setPosition(car().transform().position() + glm::vec3(0.f, 0.f, 40.f));
      bay->addComponent<eng::MeshRenderer>();
      bay->addComponent<CheckCompletion>();
    }
    h().step();
  }
  void moveCar(float ahead) {
    car().transform().setPosition(car().transform().position() + glm::vec3(0.f, 0.f, ahead));
    h().step(2);
  }
  // Empty while the box is hidden, whatever its text holds.
  std::string shown() {
    return active("Lesson/Box") ? get<eng::Text>("Lesson/Box/Text")->text() : "";
  }
  bool started_ = false;
};

TEST_F(Lesson, EachHintComesWhenItAppliesAndFinishingTheLevelEndsTheLessonForGood) {
  play(0);
  EXPECT_EQ(shown(), DrivingLesson::hint(Step::Drive));
  // One metre short of the threshold, then two more to pass it by one.
  moveCar(DrivingLesson::kDriveMetres - 1.f);
  EXPECT_EQ(lesson().step(), Step::Drive);
  moveCar(2.f);
  EXPECT_EQ(shown(), DrivingLesson::hint(Step::Reverse));
  run(DrivingLesson::kReverseSeconds + 0.1f);
  EXPECT_EQ(lesson().step(), Step::Bay);
  EXPECT_EQ(shown(), "") << "the bay hint waits for the bay";
  // The car is already kDriveMetres + 1 ahead, so this leaves it kBayMetres + 6 - kDriveMetres
  // from the bay.
  moveCar(40.f - DrivingLesson::kBayMetres - 7.f);
  EXPECT_EQ(shown(), DrivingLesson::hint(Step::Bay));
  // Set by hand, so the car need not really be parked.
  CheckCompletion::parked = true;
  h().step();
  EXPECT_EQ(shown(), DrivingLesson::hint(Step::Park));
  gm().Complete();
  h().step();
  EXPECT_FALSE(active("Lesson"));
  EXPECT_EQ(h().prefs().getInt(keys::kLessonDone), 1);

  play(0);
  EXPECT_FALSE(active("Lesson")) << "never again once done";
}

TEST_F(Lesson, AFailedAttemptKeepsTheLessonAndSkipEndsIt) {
  play(0);
  moveCar(10.f);
  gm().Fail();
  run(1.f);
  EXPECT_EQ(h().prefs().getInt(keys::kLessonDone), 0);
  play(0);
  EXPECT_EQ(shown(), DrivingLesson::hint(Step::Drive)) << "it starts over";
  ASSERT_TRUE(h().call("Lesson", "DrivingLesson", "Skip"));
  EXPECT_FALSE(active("Lesson"));
  EXPECT_EQ(h().prefs().getInt(keys::kLessonDone), 1);
  play(0);
  EXPECT_FALSE(active("Lesson"));
}

TEST_F(Lesson, OnlyTheFirstLevelHasIt) {
  // The done flag must stay 0, or playing another level first would cost the player the lesson.
  play(1);
  EXPECT_FALSE(active("Lesson"));
  EXPECT_EQ(h().prefs().getInt(keys::kLessonDone), 0);
}

}  // namespace
