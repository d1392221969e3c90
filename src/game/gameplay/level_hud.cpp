#include "game/gameplay/level_hud.h"

#include <fmt/format.h>
#include <cmath>

#include "game/gameplay/game_manager.h"
#include "game/gameplay/level_data.h"
#include "game/shared/pref_keys.h"
#include "platform/engine.h"
#include "platform/field_codec.h"
#include "platform/object.h"
#include "platform/preferences.h"

int starsFor(float seconds, const std::vector<float>& par) {
  if (par.size() < 2) return 1;
  if (seconds <= par[0]) return 3;
  if (seconds <= par[1]) return 2;
  return 1;
}

std::string drivingTime(float seconds) {
  const int tenths = static_cast<int>(std::lround(std::max(0.f, seconds) * 10.f));
  return fmt::format("{}:{:02}.{}", tenths / 600, (tenths / 10) % 60, tenths % 10);
}

void LevelBanner::reflect(eng::TypeBuilder<LevelBanner>& t) {
  t.field("title", &LevelBanner::title).field("seconds", &LevelBanner::seconds);
}

void LevelBanner::start() {
  const LevelData* data = engine().findObjectOfType<LevelData>();
  eng::Text* text = title.get();
  if (!data || !text) return;
  const int level = engine().prefs().getInt(game::keys::kCurrentLevel);
  text->setText(fmt::format("LEVEL {}  {}", level + 1, data->title));
}

// Counted here rather than by a timed wait: the banner lies on the driving panel, which pause
// hides, and hiding stops the routines of everything on it.
void LevelBanner::update() {
  shownFor_ += engine().time().deltaTime();
  if (shownFor_ >= seconds) gameObject().setActive(false);
}

void LevelSummary::reflect(eng::TypeBuilder<LevelSummary>& t) {
  t.field("gameManager", &LevelSummary::gameManager)
      .field("rewardText", &LevelSummary::rewardText)
      .field("timeText", &LevelSummary::timeText)
      .field("stars", &LevelSummary::stars);
}

// The panel opens after the level has ended and time stands still, so the level's clock reads
// the time of the ending.
void LevelSummary::onEnable() {
  const LevelData* data = engine().findObjectOfType<LevelData>();
  const float seconds = data ? data->elapsed() : 0.f;
  if (eng::Text* t = rewardText.get())
    if (Managers::GameManager* gm = gameManager.get())
      t->setText(fmt::format("+{}", gm->levelScore));
  if (eng::Text* t = timeText.get()) t->setText(drivingTime(seconds));
  const int earned = data ? starsFor(seconds, data->par) : 1;
  for (std::size_t i = 0; i < stars.size(); ++i)
    if (eng::GameObject* star = stars[i].get()) star->setActive(static_cast<int>(i) < earned);
}
