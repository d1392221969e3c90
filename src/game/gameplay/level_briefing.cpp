/*
 * Collects what can fail the current level and shows it as text, unless the stored preferences say
 * that all of it has been explained before. start() decides: it either switches the object off, or
 * marks the rules as shown and fills the text. After that update() counts the time until the
 * object goes off.
 */
#include "game/gameplay/level_briefing.h"

#include <algorithm>

#include "game/gameplay/driving_lesson.h"
#include "game/gameplay/level_data.h"
#include "game/gameplay/level_triggers.h"
#include "game/shared/pref_keys.h"
#include "platform/engine.h"
#include "platform/field_codec.h"
#include "platform/object.h"
#include "platform/preferences.h"

namespace {

// Stands in as the key of a level without rules, so that such a level is also explained once. It
// never reaches the text.
constexpr const char* kNothing = "nothing";
constexpr const char* kClock = "the clock";

void addOnce(std::vector<std::string>& rules, const std::string& rule) {
  if (!rule.empty() && std::find(rules.begin(), rules.end(), rule) == rules.end())
    rules.push_back(rule);
}

std::string listed(const std::vector<std::string>& items) {
  std::string out;
  // Gives "a", "a and b" or "a, b and c"; an empty list gives an empty string.
  for (std::size_t i = 0; i < items.size(); ++i)
    out += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
  return out;
}

}  // namespace

void LevelBriefing::reflect(eng::TypeBuilder<LevelBriefing>& t) {
  t.field("text", &LevelBriefing::text).field("seconds", &LevelBriefing::seconds);
}

// A closed crossing is an inactive zone until its signal turns red, so inactive pieces count.
std::vector<std::string> LevelBriefing::rulesOf(const eng::GameObject& levelRoot, bool timed) {
  std::vector<std::string> rules;
  // A relay with no listener on its fail event ends nothing, so its obstacle is left out.
  for (const Orlu::EventHandler* relay :
       levelRoot.getComponentsInChildren<Orlu::EventHandler>(true))
    if (relay->gameFailEvent.listenerCount() > 0)
      if (const Obstacle* o = relay->getComponent<Obstacle>())
        addOnce(rules, o->group.empty() ? o->label : o->group);
  for (const Failed* zone : levelRoot.getComponentsInChildren<Failed>(true))
    if (!zone->reason.empty()) addOnce(rules, zone->group.empty() ? zone->reason : zone->group);
  if (timed) addOnce(rules, kClock);
  return rules;
}

std::string LevelBriefing::textFor(const std::vector<std::string>& rules, bool parking) {
  std::string text =
      rules.empty() ? "Nothing here ends the level." : "Ends the level: " + listed(rules) + ".";
  text += "\nTouching anything else only costs the CLEAN medal.";
  if (parking) text += "\nPark: all four wheels in the yellow bay, stop, then shift to P.";
  return text;
}

void LevelBriefing::start() {
  eng::PreferencesStore& prefs = engine().prefs();
  const int level = prefs.getInt(game::keys::kCurrentLevel);
  const LevelData* data = engine().findObjectOfType<LevelData>();
  // Leaving here marks no rule as shown, so a level that runs the lesson does not use up its
  // explanations.
  if (!data || !text.get() || DrivingLesson::runsOn(prefs, level)) {
    gameObject().setActive(false);
    return;
  }
  std::vector<std::string> rules = rulesOf(data->gameObject(), data->timeLimit > 0.f);
  const std::vector<std::string> keys = rules.empty() ? std::vector<std::string>{kNothing} : rules;
  // One unseen rule is enough, and the text then lists the known ones too.
  const bool news = std::any_of(keys.begin(), keys.end(), [&](const std::string& rule) {
    return prefs.getInt(game::keys::ruleShown(rule)) == 0;
  });
  if (!news) {
    gameObject().setActive(false);
    return;
  }
  for (const std::string& rule : keys) prefs.setInt(game::keys::ruleShown(rule), 1);
  text.get()->setText(textFor(rules, level >= 0 && level < kParkingLevels));
}

void LevelBriefing::update() {
  shownFor_ += engine().time().deltaTime();
  if (shownFor_ >= seconds) gameObject().setActive(false);
}
