/*
 * Runs a one-way sequence of driving hints as a small state machine. start() either switches the
 * object off or records where the car stands; update() then tests the current step's condition
 * once a frame, and advance() moves to the next step and resets its clock. The last step and
 * Skip() both end in finish(), which stores the flag that runsOn() reads on later plays.
 */
#include "game/gameplay/driving_lesson.h"

#include <glm/geometric.hpp>
#include <limits>

#include "game/gameplay/game_manager.h"
#include "game/gameplay/level_triggers.h"
#include "game/shared/gameplay_roles.h"
#include "game/shared/pref_keys.h"
#include "platform/engine.h"
#include "platform/field_codec.h"
#include "platform/object.h"
#include "platform/preferences.h"
#include "platform/vehicle.h"

namespace {

// Height is left out, so a slope or a pad set lower than the car's origin adds nothing: points 3
// apart in x, 4 in z and 10 in y are 5 apart here.
float groundDistance(glm::vec3 a, glm::vec3 b) {
  return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

}  // namespace

void DrivingLesson::reflect(eng::TypeBuilder<DrivingLesson>& t) {
  t.field("box", &DrivingLesson::box)
      .field("text", &DrivingLesson::text)
      .op("Skip", &DrivingLesson::Skip);
}

bool DrivingLesson::runsOn(const eng::PreferencesStore& prefs, int level) {
  return level == kLevel && prefs.getInt(game::keys::kLessonDone) == 0;
}

const char* DrivingLesson::hint(Step step) {
  switch (step) {
    case Step::Drive:
      return "Hold GAS to drive (W or Up, pad RT) and steer with the arrows (A and D, left "
             "stick).";
    case Step::Reverse:
      return "To back up, stop and tap R (key R, pad X), then hold GAS. D (key F, pad Y) drives "
             "forwards again.";
    case Step::Bay:
      return "Park: all four wheels in the yellow bay, then stop.";
    case Step::Park:
      return "The bay is green: shift to P (key P, pad RB) to finish.";
    case Step::Done:
      break;
  }
  return "";
}

void DrivingLesson::start() {
  gameManager_ = engine().findObjectOfType<Managers::GameManager>();
  const Managers::GameManager* gm = gameManager_.get();
  // A missing manager or car ends the lesson for this play only: the stored flag stays unset, so
  // the next play tries again.
  if (!runsOn(engine().prefs(), engine().prefs().getInt(game::keys::kCurrentLevel)) || !gm ||
      !gm->car.get()) {
    step_ = Step::Done;
    gameObject().setActive(false);
    return;
  }
  from_ = gm->car->transform().position();
  show(true);
}

void DrivingLesson::update() {
  const Managers::GameManager* gm = gameManager_.get();
  const eng::GameObject* car = gm ? gm->car.get() : nullptr;
  if (!car) return;
  stepFor_ += engine().time().deltaTime();
  const glm::vec3 at = car->transform().position();
  switch (step_) {
    case Step::Drive:
      if (groundDistance(at, from_) >= kDriveMetres) advance();
      break;
    case Step::Reverse: {
      const auto* vehicle = car->getComponent<vehiclekit::VehicleController>();
      if (stepFor_ >= kReverseSeconds || (vehicle && vehicle->currentGear() < 0)) advance();
      break;
    }
    case Step::Bay: {
      // Infinity stands for no bay found. It fails the test against kBayMetres, so the box stays
      // hidden on a level without level data or pads.
      float nearest = std::numeric_limits<float>::infinity();
      if (const LevelData* data = gm->levelData())
        for (const CheckCompletion* pad :
             data->gameObject().getComponentsInChildren<CheckCompletion>())
          nearest = std::min(nearest, groundDistance(at, pad->transform().position()));
      show(nearest <= kBayMetres);
      if (game::FinishPad::parked) advance();
      break;
    }
    case Step::Park:
      if (gm->levelWon()) finish();
      break;
    case Step::Done:
      break;
  }
}

void DrivingLesson::Skip() {
  finish();
}

// Relies on Step being declared in playing order. The Bay hint starts hidden because update() has
// yet to measure the distance to the bay.
void DrivingLesson::advance() {
  step_ = static_cast<Step>(static_cast<int>(step_) + 1);
  stepFor_ = 0.f;
  show(step_ != Step::Bay);
}

void DrivingLesson::show(bool on) {
  if (eng::Text* t = text.get()) t->setText(hint(step_));
  if (eng::GameObject* b = box.get()) b->setActive(on);
}

void DrivingLesson::finish() {
  step_ = Step::Done;
  engine().prefs().setInt(game::keys::kLessonDone, 1);
  gameObject().setActive(false);
}
