/*
 * Writes level facts into scene texts and switches objects on or off to match. The banner composes
 * its text once in start, then update only counts time until it hides itself. The two summaries do
 * their work in onEnable, so their figures are those of the moment the panel opens and are not
 * refreshed while it stays open. Both read the run through their gameManager reference and leave
 * the panel as it was when that is empty.
 */
#include "game/gameplay/level_hud.h"

#include <fmt/format.h>
#include <cmath>

#include "game/gameplay/game_manager.h"
#include "game/gameplay/level_data.h"
#include "game/gameplay/medals.h"
#include "game/shared/pref_keys.h"
#include "platform/engine.h"
#include "platform/field_codec.h"
#include "platform/object.h"
#include "platform/preferences.h"

void LevelBanner::reflect(eng::TypeBuilder<LevelBanner>& t) {
  t.field("title", &LevelBanner::title).field("seconds", &LevelBanner::seconds);
}

void LevelBanner::start() {
  const LevelData* data = engine().findObjectOfType<LevelData>();
  eng::Text* text = title.get();
  // With no level data or no text the label stays as it was, but update still hides the banner on
  // time.
  if (!data || !text) return;
  const int level = engine().prefs().getInt(game::keys::kCurrentLevel);
  // The stored level counts from zero, so 0 is shown as "LEVEL 1".
  text->setText(fmt::format("LEVEL {}  {}", level + 1, data->title));
}

// Counted here rather than by a timed wait: the banner lies on the driving panel, which pause
// hides, and hiding stops the routines of everything on it.
void LevelBanner::update() {
  shownFor_ += engine().time().deltaTime();
  // shownFor_ is not reset, so a banner switched on again hides at its next update.
  if (shownFor_ >= seconds) gameObject().setActive(false);
}

void LevelSummary::reflect(eng::TypeBuilder<LevelSummary>& t) {
  t.field("gameManager", &LevelSummary::gameManager)
      .field("rewardText", &LevelSummary::rewardText)
      .field("timeText", &LevelSummary::timeText)
      .field("coinsText", &LevelSummary::coinsText)
      .field("medals", &LevelSummary::medals)
      .field("medalLines", &LevelSummary::medalLines)
      .field("medalPars", &LevelSummary::medalPars);
}

namespace {

void setText(const eng::Ref<eng::Text>& text, std::string value) {
  if (eng::Text* t = text.get()) t->setText(std::move(value));
}

// Gives null past the end of the list, so a scene may wire fewer entries than there are medals.
template <class T>
const eng::Ref<T>* at(const std::vector<eng::Ref<T>>& list, std::size_t i) {
  return i < list.size() ? &list[i] : nullptr;
}

}  // namespace

// The panel opens after the level has ended, with the figures the controller took as park was
// pressed.
void LevelSummary::onEnable() {
  const Managers::GameManager* gm = gameManager.get();
  if (!gm) return;
  const medals::Run& run = gm->run();
  setText(rewardText, fmt::format("+{}", gm->levelScore));
  setText(timeText, medals::drivingTime(run.seconds));
  setText(coinsText, fmt::format("Coins {}/{}", run.coins, run.coinsTotal));
  const LevelData* data = gm->levelData();
  const medals::Par par = data ? data->par() : medals::Par{};
  // Without level data no medal counts as earned: every wired medal object is switched off and its
  // lines are blanked, so nothing set earlier stays visible.
  const int earned = data ? medals::earned(par, run) : 0;
  for (std::size_t i = 0; i < std::size(medals::kAll); ++i) {
    const medals::Medal medal = medals::kAll[i];
    // earned is a bit mask tested against each medal's own bit; unearned medals are switched off
    // explicitly.
    if (auto* ref = at(medals, i))
      if (eng::GameObject* lit = ref->get()) lit->setActive((earned & medal) != 0);
    if (auto* ref = at(medalLines, i)) setText(*ref, data ? medals::line(medal, par, run) : "");
    if (auto* ref = at(medalPars, i)) setText(*ref, data ? medals::parLine(medal, par) : "");
  }
}

void FailSummary::reflect(eng::TypeBuilder<FailSummary>& t) {
  t.field("gameManager", &FailSummary::gameManager).field("reasonText", &FailSummary::reasonText);
}

void FailSummary::onEnable() {
  const Managers::GameManager* gm = gameManager.get();
  eng::Text* text = reasonText.get();
  if (!gm || !text) return;
  text->setText(gm->failReason());
  text->gameObject().setActive(!gm->failReason().empty());
}
