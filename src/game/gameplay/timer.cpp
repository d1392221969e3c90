#include "game/gameplay/timer.h"

#include <fmt/format.h>
#include <cmath>

#include "game/gameplay/game_manager.h"
#include "game/gameplay/level_data.h"
#include "game/shared/pref_keys.h"
#include "platform/engine.h"
#include "platform/field_codec.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/preferences.h"

namespace Managers {

void Timer::reflect(eng::TypeBuilder<Timer>& t) {
  t.field("timeText", &Timer::timeText).field("timerObj", &Timer::timerObj);
}

void Timer::resetProcessStateForTests() {
  timeRemaining = 0.f;
  levelTime = 0.f;
  timerIsRunning = false;
}

std::string Timer::clockText(float t) {
  t += 1.f;
  const int minutes = static_cast<int>(std::floor(t / 60.f));
  const int seconds = static_cast<int>(std::floor(std::fmod(t, 60.f)));
  return fmt::format("{:02}:{:02}", minutes, seconds);
}

bool Timer::limitFor(int level, float& seconds) const {
  if (level < kFirstTimedLevel) return false;
  GameManager* gm = gameManager.get();
  if (!gm || level >= static_cast<int>(gm->levelsArray.size())) return false;
  eng::GameObject* root = gm->levelsArray[level].get();
  const LevelData* data = root ? root->getComponent<LevelData>() : nullptr;
  if (!data || data->timeLimit <= 0.f) return false;
  seconds = data->timeLimit;
  return true;
}

void Timer::awake() {
  gameManager = getComponent<GameManager>();
}

// A stored level above the last (a store edited by hand) is no time-trial level: counting down
// from a limit it does not have would fail it at once.
void Timer::start() {
  const int level = engine().prefs().getInt(game::keys::kCurrentLevel);
  float limit = 0.f;
  if (!limitFor(level, limit)) {
    if (level >= kFirstTimedLevel)
      eng::Log::error("GAME: Managers::Timer: \"" + std::string(game::keys::kCurrentLevel) +
                      "\" is " + std::to_string(level) +
                      ", which is past the last level or has no time limit in its LevelData; "
                      "no countdown");
    if (auto* o = timerObj.get()) o->setActive(false);
    return;
  }
  if (auto* o = timerObj.get()) o->setActive(true);
  timerIsRunning = true;
  levelTime = limit;
  timeRemaining = levelTime;
}

// Counted in the fixed steps: the failure a run-out clock calls comes at the same physics step at
// any frame rate.
void Timer::fixedUpdate() {
  if (!timerIsRunning) return;
  if (timeRemaining > 0.f) {
    timeRemaining -= engine().time().deltaTime();
    if (auto* t = timeText.get()) t->setText(clockText(timeRemaining));
    return;
  }
  // A clock left running by an earlier time-trial level runs out silently on any other level.
  float limit = 0.f;
  if (!limitFor(engine().prefs().getInt(game::keys::kCurrentLevel), limit)) return;
  eng::Log::info("Time has run out!");
  timeRemaining = 0.f;
  timerIsRunning = false;
  if (GameManager* gm = gameManager.get())
    gm->failBecause("Time ran out");
  else
    eng::Log::error("GAME: Managers::Timer found no Managers::GameManager on its object");
}

}  // namespace Managers
