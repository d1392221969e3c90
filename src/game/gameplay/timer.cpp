#include "game/gameplay/timer.h"

#include <fmt/format.h>
#include <cmath>

#include "game/gameplay/game_manager.h"
#include "game/gameplay/level_data.h"
#include "game/shared/pref_keys.h"
#include "platform/engine.h"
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
  GameManager* gm = gameManager.get();
  if (!gm || level < 0 || level >= static_cast<int>(gm->levelsArray.size())) return false;
  eng::GameObject* root = gm->levelsArray[level].get();
  const LevelData* data = root ? root->getComponent<LevelData>() : nullptr;
  if (!data || data->timeLimit <= 0.f) {
    eng::Log::error("GAME: Managers::Timer: level " + std::to_string(level) +
                    " has no time limit in its LevelData; the clock keeps its last limit");
    return false;
  }
  seconds = data->timeLimit;
  return true;
}

void Timer::awake() {
  gameManager = getComponent<GameManager>();
}

void Timer::start() {
  auto& prefs = engine().prefs();
  if (prefs.getInt(game::keys::kCurrentLevel) < kFirstTimedLevel) {
    if (auto* o = timerObj.get()) o->setActive(false);
    return;
  }
  if (auto* o = timerObj.get()) o->setActive(true);
  timerIsRunning = true;
  limitFor(prefs.getInt(game::keys::kCurrentLevel), levelTime);
  timeRemaining = levelTime;
}

void Timer::update() {
  if (!timerIsRunning) return;
  if (timeRemaining > 0.f) {
    timeRemaining -= engine().time().deltaTime();
    if (auto* t = timeText.get()) t->setText(clockText(timeRemaining));
    return;
  }
  // A clock left running by an earlier time-trial level runs out silently on a classic level.
  if (engine().prefs().getInt(game::keys::kCurrentLevel) < kFirstTimedLevel) return;
  eng::Log::info("Time has run out!");
  timeRemaining = 0.f;
  timerIsRunning = false;
  if (GameManager* gm = gameManager.get())
    gm->Fail();
  else
    eng::Log::error("GAME: Managers::Timer found no Managers::GameManager on its object");
}

}  // namespace Managers
