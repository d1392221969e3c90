// The shipped garage, showcase and ride scenes, played through the pointer as a player would: every
// press lands at the centre of a widget's screen rectangle, so the scenes' wiring, layout and
// covering are what is tested, headless, with the game as the app builds it.
#include <gtest/gtest.h>

#include <filesystem>
#include <glm/gtc/quaternion.hpp>
#include <string>

#include "app/garage_app_fixture.h"
#include "game/shared/menu_flags.h"
#include "game/shared/pref_keys.h"
#include "platform/engine.h"
#include "platform/host/engine_host.h"
#include "platform/preferences.h"
#include "platform/ui.h"

namespace {

namespace keys = game::keys;

// Drives the shipped scenes in a headless game: a test opens a scene, taps widgets by path, then
// reads the outcome from scene objects, the active scene's name and the stored preferences. Each
// tap turns a path into a screen point and feeds the pointer through real frames, so nothing calls
// the garage's handlers directly. Opening comes first, since it builds the game whose engine the
// other helpers use. It also discards the previous game and its data folder, so one test can open
// several times from a clean state.
class ShippedGarage : public test::GarageAppTest {
 protected:
  // The coins are in the preferences before the scene loads, so its start-up code already sees
  // them.
  void open(const std::string& scene, int coins = 0) {
    makeGame(scene, true, coins);
    ASSERT_TRUE(game_->loadFirstScene());
    frames(2);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) eng::host(engine()).frame(kFrameDt);
  }
  // A missing widget gives (-1, -1), a point off the screen; find has recorded the failure by
  // then.
  glm::vec2 centre(const std::string& path) {
    eng::GameObject* o = find(path);
    const glm::ivec2 screen{engine().device().screenWidth(), engine().device().screenHeight()};
    return o ? eng::uiScreenRect(*o, screen).center() : glm::vec2(-1.f);
  }
  /// Presses the pointer on the widget for a frame, releases it in the next (the click), then lets
  /// `after` more frames pass.
  void tap(const std::string& path, int after = 2) {
    const glm::vec2 at = centre(path);
    // Asks only that some widget lies under the point. One that covers the target passes here and
    // takes the click, which the caller's expectations then have to reveal.
    ASSERT_EQ(eng::uiHitTest(engine(), at) != nullptr, true) << path << " is not under the pointer";
    auto in = eng::host(engine()).input();
    in.setPointer(at, true);
    frames(1);
    in.setPointer(at, false);
    // With `after` at 0 only the release frame runs, which lets a caller look at a loading overlay
    // before the next scene replaces it.
    frames(1 + after);
  }
};

TEST_F(ShippedGarage, BrowseFailToBuyCloseThePanelBuyAndSelectIntoPlay) {
  open("CarSelection", 0);
  EXPECT_EQ(text("Canvas/Name"), "Hatchback");
  EXPECT_TRUE(shown("Canvas/Offer/Select"));
  EXPECT_FALSE(shown("Canvas/Offer/PriceTag/Price"));

  tap("Canvas/Next");
  EXPECT_EQ(text("Canvas/Name"), "Sedan");
  EXPECT_EQ(text("Canvas/Offer/PriceTag/Price"), "2500");
  EXPECT_TRUE(shown("Canvas/Offer/Buy"));
  EXPECT_TRUE(shown("Canvas/Offer/Lock"));
  EXPECT_TRUE(shown("Turntable/Car1"));
  EXPECT_TRUE(shown("Canvas/Specs/Car1"));

  tap("Canvas/Offer/Buy");
  ASSERT_TRUE(shown("Canvas/NotEnoughCoins"));
  EXPECT_FALSE(
      find("Canvas/NotEnoughCoins/Panel/WatchAd")->getComponent<eng::Button>()->interactable())
      << "the sandbox's networks are not started: no video is ready";
  tap("Canvas/NotEnoughCoins/Panel/Close");
  EXPECT_FALSE(shown("Canvas/NotEnoughCoins"));

  // The balance changes in the store while the garage stays open, so the purchase must use the
  // stored value at the press: 3000 less the price of 2500 leaves 500.
  engine().prefs().setInt(keys::kTotalScore, 3000);
  tap("Canvas/Offer/Buy");
  EXPECT_EQ(engine().prefs().getInt(keys::kTotalScore), 500);
  EXPECT_EQ(engine().prefs().getInt(keys::carUnlocked(1)), 1);
  EXPECT_TRUE(shown("Canvas/Offer/Select"));
  EXPECT_EQ(text("Canvas/Coins/Value"), "500");

  tap("Canvas/Offer/Select");
  EXPECT_EQ(engine().prefs().getInt(keys::kPlayerCarSelected), 1);
  EXPECT_TRUE(shown("Canvas/Loading"));
  // About 102 frames of game time, because the overlay stays up for a while before play opens.
  frames(static_cast<int>(1.7f / kFrameDt));
  EXPECT_EQ(engine().scene().name(), "GamePlay");
}

TEST_F(ShippedGarage, TheArrowThatCannotGoFurtherLooksGreyedOut) {
  open("CarSelection");
  auto iconAlpha = [&](const std::string& arrow) {
    return find("Canvas/" + arrow + "/Icon")->getComponent<eng::Image>()->drawColor().a;
  };
  // Compared with the other arrow rather than a fixed alpha, so restyling both icons alike keeps
  // the test valid.
  EXPECT_LT(iconAlpha("Prev"), 0.5f * iconAlpha("Next")) << "the first vehicle has no previous one";
  // Four steps from the first vehicle reach the fifth, the last one.
  for (int i = 0; i < 4; ++i) tap("Canvas/Next");
  EXPECT_EQ(text("Canvas/Name"), "Sports Car");
  EXPECT_LT(iconAlpha("Next"), 0.5f * iconAlpha("Prev")) << "the last vehicle has no next one";
}

// A next scene that cannot load (a damaged install) must not leave the player under the loading
// overlay: it closes, the bar empties, and the same button tries again once the scene is sound.
TEST_F(ShippedGarage, ANextSceneThatCannotLoadClosesTheOverlayAndTheButtonTriesAgain) {
  struct Case {
    const char* scene;
    const char* button;
    const char* next;
  };
  for (const Case& c : {Case{"CarSelection", "Canvas/Offer/Select", "GamePlay"},
                        Case{"Train Selection", "Canvas/Actions/Choose", "Train simulation"}}) {
    SCOPED_TRACE(c.scene);
    open(c.scene);
    // Cut-off JSON that cannot parse, registered under the next scene's name. It has to follow
    // open, which builds a new engine.
    engine().scenes().addSource(c.next, "{\"objects\": [");
    tap(c.button, 0);
    ASSERT_TRUE(shown("Canvas/Loading"));
    // At most 600 frames, ten seconds of game time, so an overlay that never closes fails the test
    // instead of hanging it.
    for (int i = 0; i < 600 && shown("Canvas/Loading"); ++i) frames(1);
    EXPECT_FALSE(shown("Canvas/Loading"));
    EXPECT_EQ(find("Canvas/Loading/Bar")->getComponent<eng::Slider>()->value(), 0.f);
    EXPECT_EQ(engine().scene().name(), c.scene);

    // Replaces the broken source in the same running game, so the second press also proves that
    // the failed load left the button usable.
    engine().scenes().addSource(c.next, R"({"objects": [{"name": "Stand-in"}]})");
    tap(c.button);
    for (int i = 0; i < 600 && engine().scene().name() == c.scene; ++i) frames(1);
    EXPECT_EQ(engine().scene().name(), c.next);
  }
}

TEST_F(ShippedGarage, BackAndTheGarageButtonsVisitReturnToTheMenu) {
  open("CarSelection");
  tap("Canvas/Back");
  EXPECT_EQ(engine().scene().name(), "MainMenu");

  // The flag is static and open does not reset it, so it survives the rebuild of the game; SetUp
  // clears it before each test.
  game::MainMenuFlags::isGarage = true;
  open("CarSelection");
  tap("Canvas/Offer/Select");
  EXPECT_EQ(engine().scene().name(), "MainMenu");
  EXPECT_FALSE(game::MainMenuFlags::isGarage);
}

TEST_F(ShippedGarage, DraggingOverTheHallTurnsTheCar) {
  open("CarSelection");
  eng::Transform& table = find("Turntable")->transform();
  const float w = static_cast<float>(engine().device().screenWidth());
  auto in = eng::host(engine()).input();
  // Distances are fractions of the screen width, so the expected angle does not depend on the
  // device's size.
  const glm::vec2 from{w * 0.6f, 200.f};
  in.setPointer(from, true);
  frames(1);
  // The earlier frame set the press position, so this one moves a held pointer by a quarter of the
  // width.
  in.setPointer(from + glm::vec2(w * 0.25f, 0.f), true);
  frames(1);
  in.setPointer(from + glm::vec2(w * 0.25f, 0.f), false);
  frames(1);
  // The turn is read from where the table's local x axis points in the ground plane; a quarter
  // width gives 87.5 degrees, a rate of 350 per full width.
  const glm::vec3 side = table.rotation() * glm::vec3(1.f, 0.f, 0.f);
  EXPECT_NEAR(glm::degrees(std::atan2(side.z, side.x)), 87.5f, 0.1f);
}

TEST_F(ShippedGarage, TheShowcaseUnlocksChoosesAndTheRideRunsAndLeadsHome) {
  open("Train Selection", 10);
  EXPECT_EQ(text("Canvas/Coins/Value"), "10");
  EXPECT_TRUE(shown("Canvas/Actions/Choose"));
  tap("Canvas/Next");
  EXPECT_EQ(text("Canvas/Info/Tag"), " M-330");
  EXPECT_TRUE(shown("Canvas/Actions/Lock"));
  tap("Canvas/Actions/Buy");
  EXPECT_TRUE(shown("Canvas/Actions/Choose"));
  // Unlocking here costs nothing: the 10 coins are still there.
  EXPECT_EQ(engine().prefs().getInt(keys::kTotalScore), 10);
  tap("Canvas/Actions/Choose");
  frames(3);
  ASSERT_EQ(engine().scene().name(), "Train simulation");
  EXPECT_EQ(engine().prefs().getInt(keys::kTrainChosen), 1);
  EXPECT_TRUE(shown("Loop/Vehicle1"));
  EXPECT_FALSE(shown("Loop/Vehicle0"));
  EXPECT_EQ(text("Canvas/Info/Speed"), "23 km/h");

  const glm::vec3 before = find("Loop/Vehicle1")->transform().position();
  frames(60);
  // 23 km/h is about 6.4 m/s, so with metres as units one second passes 5. The distance is a
  // straight line, which a bend makes shorter than the path travelled.
  EXPECT_GT(glm::length(find("Loop/Vehicle1")->transform().position() - before), 5.f);
  tap("Canvas/Back");
  EXPECT_EQ(engine().scene().name(), "MainMenu");
}

TEST_F(ShippedGarage, TheShowcaseBackButtonLoadsTheMenuInTheBackground) {
  open("Train Selection");
  // No extra frames, as the two that follow are enough to finish the load and take the overlay
  // away.
  tap("Canvas/Back", 0);
  EXPECT_TRUE(shown("Canvas/Loading"));
  frames(2);
  EXPECT_EQ(engine().scene().name(), "MainMenu");
}

}  // namespace
