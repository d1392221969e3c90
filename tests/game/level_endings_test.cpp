// How a level's endings explain themselves, on the gameplay fixture: a failure keeps the words of
// what raised it, the level's tally counts touches and coins, a completion measures the park
// against the nearest bay and stores the level's best results, and Replay plays the completed
// level again.
#include <gtest/gtest.h>

#include <functional>
#include <glm/trigonometric.hpp>

#include "game/gameplay/game_manager.h"
#include "game/gameplay/level_data.h"
#include "game/gameplay/level_tally.h"
#include "game/gameplay/level_triggers.h"
#include "game/gameplay/timer.h"
#include "game/shared/pref_keys.h"
#include "game/support/game_fixture.h"
#include "platform/engine.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/preferences.h"
#include "platform/render.h"

namespace {

using Managers::GameManager;
namespace keys = game::keys;

constexpr const char* kFail =
    R"([{"target": "Level", "component": "Managers::GameManager", "op": "Fail"}])";

class LevelEndings : public test::GameTest {
 protected:
  GameManager& gm() { return *get<GameManager>("Level"); }
  /// The fixture on `level`, past its first frame, with `extra` objects (a JSON array).
  void play(int level, const std::string& extra = "[]") {
    start();
    h().prefs().setInt(keys::kCurrentLevel, level);
    test::GameplaySceneOptions options;
    options.extraObjects = extra;
    loadGameplay(options);
    h().step();
  }
  eng::GameObject* root() { return h().object("Levels/L" + std::to_string(gm().currentLevel)); }
  eng::GameObject* tagged(const std::string& name, const std::string& tag) {
    eng::GameObject* o = h().scene().createObject(name);
    o->setTag(tag);
    return o;
  }
  /// A piece of the level being played.
  eng::GameObject* piece(const std::string& name) { return h().scene().createObject(name, root()); }
};

TEST_F(LevelEndings, AFailureSaysWhatRaisedItAndAnEventThatFailsNothingLeavesNoCause) {
  const std::string relay = std::string(R"([{"name": "RedCar", "components": [
      {"type": "BoxCollider"}, {"type": "Obstacle", "fields": {"label": "the red car"}},
      {"type": "Orlu::EventHandler", "fields": {"gameFailEvent": )") +
                            kFail + "}}]}";
  const std::string bareRelay = std::string(R"([{"name": "RedCar", "components": [
      {"type": "BoxCollider"}, {"type": "Orlu::EventHandler", "fields": {"gameFailEvent": )") +
                                kFail + "}}]}";
  const std::string pond = std::string(R"([{"name": "Pond", "components": [
      {"type": "BoxCollider", "fields": {"isTrigger": true}},
      {"type": "Failed", "fields": {"reason": "You drove into the water", "event01": )") +
                           kFail + "}}]}";
  const std::string mouth = R"([{"name": "Pond", "components": [
      {"type": "BoxCollider", "fields": {"isTrigger": true}},
      {"type": "Failed", "fields": {"reason": "You drove into the water", "event01":
        [{"target": "Level", "component": "Managers::GameManager", "op": "PlaySound"}]}}]}])";
  struct Case {
    const char* what;
    int level;
    std::string extra;
    std::function<void()> act;
    const char* reason;
  };
  const Case cases[] = {
      {"a relay on a named obstacle", 1, relay + "]",
       [this] { get<Orlu::EventHandler>("RedCar")->collisionEntered(*tagged("Car", "Player")); },
       "You hit the red car"},
      {"a relay on nothing named", 1, bareRelay + "]",
       [this] { get<Orlu::EventHandler>("RedCar")->collisionEntered(*tagged("Car", "Player")); },
       ""},
      {"a fail zone", 1, pond + "]",
       [this] { get<Failed>("Pond")->contactEntered(*tagged("Hull", "SpeedLimiter")); },
       "You drove into the water"},
      {"a zone whose event fails nothing, then a failure from elsewhere", 1, mouth,
       [this] {
         get<Failed>("Pond")->contactEntered(*tagged("Hull", "SpeedLimiter"));
         EXPECT_FALSE(gm().levelEnded());
         gm().Fail();
       },
       ""},
      {"the clock", 10, "[]",
       [this] {
         Managers::Timer::timeRemaining = 0.05f;
         run(0.2f);
       },
       "Time ran out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    play(c.level, c.extra);
    EXPECT_EQ(gm().failReason(), "");
    c.act();
    EXPECT_TRUE(gm().levelEnded());
    EXPECT_EQ(gm().failReason(), c.reason);
    run(0.6f);
    EXPECT_TRUE(active("UI/FailedPanel"));
  }
}

// A later cause cannot replace the first: the level has one ending.
TEST_F(LevelEndings, TheFirstFailureKeepsItsCause) {
  play(11);
  gm().failBecause("You hit the barrier");
  gm().failBecause("Time ran out");
  EXPECT_EQ(gm().failReason(), "You hit the barrier");
}

TEST_F(LevelEndings, TheTallyCountsATouchPerContactAndEachCoinOnce) {
  play(2);
  LevelTally* tally = root()->getComponent<LevelTally>();
  ASSERT_NE(tally, nullptr);
  // A wall of the level, and a dynamic player body that drives into it, scrapes along it, backs
  // off and comes again.
  eng::GameObject* wall = piece("Wall");
  wall->transform().setPosition({0.f, 40.f, 0.f});
  wall->addComponent<eng::BoxCollider>()->setSize({10.f, 2.f, 1.f});
  wall->addComponent<Obstacle>()->label = "the wall";
  eng::GameObject* car = tagged("Runner", "Player");
  car->addComponent<eng::BoxCollider>()->setSize({1.f, 1.f, 1.f});
  auto* body = car->addComponent<eng::Rigidbody>();
  body->setUseGravity(false);
  const auto driveIn = [&] {
    car->transform().setPosition({-3.f, 40.f, -3.f});
    body->setVelocity({0.f, 0.f, 6.f});
    run(0.5f);
  };
  driveIn();
  EXPECT_EQ(tally->touches(), 1);
  body->setVelocity({4.f, 0.f, 1.f});  // along the wall, still against it
  run(1.f);
  EXPECT_EQ(tally->touches(), 1) << "a scrape is one touch";
  car->transform().setPosition({-3.f, 40.f, -20.f});
  body->setVelocity({0.f, 0.f, 0.f});
  run(1.f);
  driveIn();
  EXPECT_EQ(tally->touches(), 2);
  // Contacts a moment apart are one touch; anything not the player is none.
  Obstacle* cone = piece("Cone")->addComponent<Obstacle>();
  cone->collisionEntered(*car);
  run(0.2f);
  cone->collisionEntered(*car);
  cone->collisionEntered(*tagged("Rolling cone", "Untagged"));
  EXPECT_EQ(tally->touches(), 3);

  eng::GameObject* coin = piece("Coin");
  coin->addComponent<CoinCollecter>();
  piece("OtherCoin")->addComponent<CoinCollecter>();
  coin->getComponent<CoinCollecter>()->contactEntered(*car);
  coin->getComponent<CoinCollecter>()->contactEntered(*car);
  run(0.6f);
  EXPECT_FALSE(coin->activeSelf());
  EXPECT_EQ(tally->coins(), 1);
  EXPECT_EQ(tally->coinsTotal(), 2) << "the coin picked up still counts";
  // An obstacle or a coin outside any level counts nowhere and breaks nothing.
  h().scene().createObject("Loose")->addComponent<Obstacle>()->collisionEntered(*car);
  EXPECT_EQ(tally->touches(), 3);
}

TEST_F(LevelEndings, ACompletionMeasuresTheParkAtTheNearestBayAndStoresTheBestOfThatLevel) {
  play(3);
  LevelData* data = root()->getComponent<LevelData>();
  data->parTime = 30.f, data->parOffset = 0.5f, data->parAngle = 6.f, data->parTouches = 0;
  // Two bays of the level; the car stands 0.3 m across and 0.4 m along the near one, turned 4
  // degrees from its axis, in reverse.
  eng::GameObject* near = piece("Bay");
  near->transform().setPosition({20.f, 0.f, 20.f});
  near->transform().setLocalEulerAngles({0.f, 90.f, 0.f});
  near->addComponent<eng::MeshRenderer>();
  near->addComponent<CheckCompletion>();
  eng::GameObject* far = piece("OtherBay");
  far->transform().setPosition({80.f, 0.f, 20.f});
  far->addComponent<eng::MeshRenderer>();
  far->addComponent<CheckCompletion>();
  h().step();
  eng::GameObject* car = gm().car.get();
  car->transform().setPosition({20.4f, 0.5f, 20.3f});
  car->transform().setLocalEulerAngles({0.f, 270.f + 4.f, 0.f});
  root()->getComponent<LevelTally>()->touched();
  run(2.f);
  gm().Complete();
  const medals::Run& r = gm().run();
  EXPECT_NEAR(r.offset, 0.5f, 1e-3f);
  EXPECT_NEAR(r.angle, 4.f, 1e-2f);
  EXPECT_EQ(r.touches, 1);
  EXPECT_NEAR(r.seconds, data->elapsed(), 1e-4f);
  EXPECT_GT(r.seconds, 2.f);
  run(1.1f);
  EXPECT_EQ(h().prefs().getInt(keys::bestMedals(3)), medals::kTime | medals::kPrecision)
      << "a touch over par costs the clean medal";
  EXPECT_FLOAT_EQ(h().prefs().getFloat(keys::bestTime(3)), r.seconds);
  EXPECT_EQ(h().prefs().getInt(keys::bestMedals(4)), 0) << "the level played, not the next";
}

TEST_F(LevelEndings, ReplayPlaysTheCompletedLevelAgainWhereRetryPlaysTheNext) {
  for (int level : {5, 14}) {
    SCOPED_TRACE(level);
    play(level);
    gm().Complete();
    run(1.1f);
    gm().Replay();
    h().step(2);
    EXPECT_EQ(h().prefs().getInt(keys::kCurrentLevel), level);
    EXPECT_TRUE(active("Levels/L" + std::to_string(level)));
    EXPECT_FALSE(gm().levelEnded());
    if (level < 14) {
      EXPECT_EQ(h().prefs().getInt(keys::unlockedLevel(level + 1)), 1);
    }
  }
}

}  // namespace
