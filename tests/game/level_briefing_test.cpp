// The level's briefing at its start, on the gameplay fixture: the rules come from the level's own
// pieces, each rule is explained once per installation, the first levels also tell how to park,
// and the first level's lesson takes its place until it is done.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/gameplay/game_manager.h"
#include "game/gameplay/level_briefing.h"
#include "game/gameplay/level_triggers.h"
#include "game/shared/pref_keys.h"
#include "game/support/game_fixture.h"
#include "platform/engine.h"
#include "platform/object.h"
#include "platform/preferences.h"
#include "platform/ui.h"

namespace {

namespace keys = game::keys;

constexpr const char* kBriefing = R"([{"name": "Briefing",
  "components": [{"type": "LevelBriefing", "fields": {"text": "Briefing/Text"}}],
  "children": [{"name": "Text", "components": [{"type": "Text"}]}]}])";

class Briefing : public test::GameTest {
 protected:
  /// Level `level` with relays that fail it on obstacles of `groups`, and fail zones of `zones`.
  struct Level {
    int level;
    std::vector<std::string> groups, zones;
  };
  /// The level's pieces, under its root.
  void build(eng::GameObject* root, const Level& l) {
    for (const std::string& group : l.groups) {
      eng::GameObject* o = h().scene().createObject("Car", root);
      auto* obstacle = o->addComponent<Obstacle>();
      obstacle->label = "the car";
      obstacle->group = group;
      o->addComponent<Orlu::EventHandler>()->gameFailEvent.addListener([] {});
    }
    for (const std::string& zone : l.zones) {
      eng::GameObject* o = h().scene().createObject("Zone", root);
      o->setActive(false);  // as a closed crossing waits for red
      auto* failed = o->addComponent<Failed>();
      failed->reason = "You drove in";
      failed->group = zone;
    }
  }
  /// Plays `l` on the fixture with the briefing; the text it shows, or "" when hidden.
  std::string briefing(const Level& l) {
    if (!harnessStarted_) start(), harnessStarted_ = true;
    h().prefs().setInt(keys::kCurrentLevel, l.level);
    test::GameplaySceneOptions options;
    options.extraObjects = kBriefing;
    loadGameplay(options);
    build(h().object("Levels/L" + std::to_string(l.level)), l);
    h().step();
    return active("Briefing") ? get<eng::Text>("Briefing/Text")->text() : "";
  }
  bool harnessStarted_ = false;
};

TEST_F(Briefing, TheRulesAreTheLevelsOwnEachOnceAndTheClock) {
  start();
  eng::GameObject* root = h().scene().createObject("Root");
  build(root, {0, {"parked cars", "cones", "parked cars"}, {"the water"}});
  // A relay that raises nothing and a zone without words (a tunnel mouth) are no rules, and an
  // obstacle without a group goes by its label.
  h().scene().createObject("Quiet", root)->addComponent<Orlu::EventHandler>();
  h().scene().createObject("Mouth", root)->addComponent<Failed>();
  eng::GameObject* named = h().scene().createObject("Gate", root);
  named->addComponent<Obstacle>()->label = "the gate";
  named->addComponent<Orlu::EventHandler>()->gameFailEvent.addListener([] {});

  const std::vector<std::string> expected = {"parked cars", "cones", "the gate", "the water",
                                             "the clock"};
  EXPECT_EQ(LevelBriefing::rulesOf(*root, true), expected);
  EXPECT_EQ(LevelBriefing::textFor({"parked cars", "the water", "the clock"}, false),
            "Ends the level: parked cars, the water and the clock.\n"
            "Touching anything else only costs the CLEAN medal.");
  EXPECT_EQ(LevelBriefing::textFor({}, true),
            "Nothing here ends the level.\n"
            "Touching anything else only costs the CLEAN medal.\n"
            "Park: all four wheels in the yellow bay, stop, then shift to P.");
}

TEST_F(Briefing, ARuleIsExplainedOnceAndALevelOfAKindMetBeforeStartsWithoutIt) {
  struct Case {
    const char* what;
    Level level;
    const char* shows;  ///< the first line, or "" for no briefing
  };
  const Case plays[] = {
      {"the first parked cars, on an early level",
       {1, {"parked cars"}, {}},
       "Ends the level: parked cars."},
      {"the same level again", {1, {"parked cars"}, {}}, ""},
      {"another level of the same kind", {4, {"parked cars"}, {}}, ""},
      {"a new rule beside an old one",
       {6, {"parked cars"}, {"the crossing on red"}},
       "Ends the level: parked cars and the crossing on red."},
      {"a time trial", {10, {"parked cars"}, {}}, "Ends the level: parked cars and the clock."},
      {"a level where nothing ends it", {8, {}, {}}, "Nothing here ends the level."},
      {"and another", {9, {}, {}}, ""},
  };
  for (const Case& c : plays) {
    SCOPED_TRACE(c.what);
    const std::string text = briefing(c.level);
    EXPECT_EQ(text.substr(0, text.find('\n')), c.shows);
    if (!text.empty()) {
      EXPECT_EQ(text.find("shift to P") != std::string::npos,
                c.level.level < LevelBriefing::kParkingLevels);
    }
  }
  EXPECT_EQ(h().prefs().getInt(keys::ruleShown("parked cars")), 1);
  EXPECT_EQ(h().prefs().getInt(keys::ruleShown("the clock")), 1);
}

TEST_F(Briefing, ItGoesAfterItsSecondsOfPlayNotCountingThePause) {
  briefing({2, {"parked cars"}, {}});
  ASSERT_TRUE(active("Briefing"));
  const float seconds = get<LevelBriefing>("Briefing")->seconds;
  run(seconds - 1.f);
  h().engine().time().setTimeScale(0.f);
  run(5.f);
  EXPECT_TRUE(active("Briefing"));
  h().engine().time().setTimeScale(1.f);
  run(1.2f);
  EXPECT_FALSE(active("Briefing"));
}

TEST_F(Briefing, TheFirstLevelsLessonTakesItsPlaceUntilItIsDone) {
  EXPECT_EQ(briefing({0, {}, {}}), "");
  h().prefs().setInt(keys::kLessonDone, 1);
  EXPECT_EQ(briefing({0, {}, {}}).substr(0, 28), "Nothing here ends the level.");
}

}  // namespace
