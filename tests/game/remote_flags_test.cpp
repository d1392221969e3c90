// Remote flags: the shared fetch procedure with each controller's log lines, the boolean reading,
// and the ad decisions of the level controller that the flags gate.

#include <gtest/gtest.h>

#include "game/ads/ads_manager.h"
#include "game/gameplay/game_manager.h"
#include "game/shared/remote_flags.h"
#include "game/support/game_fixture.h"
#include "platform/engine.h"
#include "platform/object.h"
#include "platform/preferences.h"

namespace {

using eng::TaskStatus;
using Managers::GameManager;

// Loads gameplay scenes against test doubles for the remote, mediation and video services, then
// judges the flags by log lines and recorded ad calls. In the remote double, active holds the
// values that reads return, outcome is the status a fetch ends with, and hold keeps fetches
// pending until release(). These are set between start() and loadGameplay(), because the load
// itself starts one fetch for the level and one for the ads. The step after the load delivers the
// results to both controllers.
class RemoteFlags : public test::GameTest {
 protected:
  GameManager& gm() { return *get<GameManager>("Level"); }
};

TEST_F(RemoteFlags, BooleanReadingTable) {
  start();
  const std::pair<const char*, bool> table[] = {
      {"1", true},   {"true", true}, {"TRUE", true}, {"t", true},      {"Yes", true},
      {"y", true},   {"on", true},   {"0", false},   {"false", false}, {"F", false},
      {"no", false}, {"N", false},   {"off", false}, {"", false}};
  for (auto [text, expected] : table) {
    remote->active = {{"k", text}};
    EXPECT_EQ(game::readRemoteFlag(h().engine(), "k"), expected) << '"' << text << '"';
  }
  // Checked before the undefined key is read, so this covers only the texts in the table, the
  // empty one included.
  EXPECT_TRUE(h().log().entries().empty()) << "accepted forms log nothing";
  EXPECT_FALSE(game::readRemoteFlag(h().engine(), "undefined"));
}

TEST_F(RemoteFlags, ATextThatIsNoBooleanReadsFalseWithOneErrorNamingKeyAndText) {
  start();
  // A number other than 0 or 1 is not accepted as true. The key keeps the spelling under which the
  // level-end ads look it up.
  remote->active = {{"interestial_win", "2"}};
  EXPECT_FALSE(game::readRemoteFlag(h().engine(), "interestial_win"));
  auto entries = h().log().entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].level, eng::LogLevel::Error);
  EXPECT_NE(entries[0].text.find("interestial_win"), std::string::npos);
  EXPECT_NE(entries[0].text.find("\"2\""), std::string::npos);
}

TEST_F(RemoteFlags, WithoutAServiceEveryReadIsFalseOrEmpty) {
  start();
  // Removes all the services, so both readers must cope with finding none and return their neutral
  // value: false for a flag, an empty text for a string.
  h().engine().services().clear();
  EXPECT_FALSE(game::readRemoteFlag(h().engine(), "banner_ad_gameplay"));
  EXPECT_EQ(game::readRemoteText(h().engine(), "banner"), "");
}

// One way a fetch can end. A null adsLine means that none of the three ending lines may appear, as
// for a fetch still running.
struct OutcomeCase {
  TaskStatus status;
  const char* adsLine;  // what AdsManager logs; GameManager logs nothing
  bool fetched;
};

TEST_F(RemoteFlags, EachControllerLogsTheFetchAsItsTableSays) {
  const OutcomeCase cases[] = {{TaskStatus::Completed, "Fetch completed successfully!", true},
                               {TaskStatus::Canceled, "Fetch canceled.", false},
                               {TaskStatus::Faulted, "Fetch encountered an error.", false},
                               {TaskStatus::Running, nullptr, false}};
  for (const OutcomeCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.status));
    start();
    remote->outcome = c.status;
    loadGameplay();
    EXPECT_EQ(h().log().count("Fetching data..."), 2) << "one fetch each: level and ads";
    // Both controllers must ask with a cache age of zero.
    EXPECT_EQ(remote->cacheAges, (std::vector<double>{0.0, 0.0}));
    h().step();
    EXPECT_EQ(gm().fetchIsCompleted, c.fetched);
    // All three lines are counted in every row, so an extra line fails as well as a missing one.
    // The expected count is 1 and not 2 because GameManager stays silent.
    for (const char* line :
         {"Fetch completed successfully!", "Fetch canceled.", "Fetch encountered an error."})
      EXPECT_EQ(h().log().count(line), c.adsLine && std::string(line) == c.adsLine ? 1 : 0) << line;
    // Each controller activates after its own completed fetch, which makes two; any other outcome
    // must activate nothing.
    EXPECT_EQ(remote->activations, c.fetched ? 2 : 0);
  }
}

TEST_F(RemoteFlags, WithoutAServiceTheFetchCountsAsFaulted) {
  start();
  h().engine().services().clear();
  settings->mediation.bannerId = "built-in-banner";
  settings->mediation.mediumRectangleId = "built-in-mrec";
  // Clearing took the settings away too. They are put back because the ad ids must now come from
  // them, with no remote values to replace them.
  h().engine().services().provide<eng::Settings>(settings);
  loadGameplay();
  h().step();
  EXPECT_EQ(h().log().count("Fetch encountered an error."), 1);
  EXPECT_FALSE(gm().fetchIsCompleted);
  EXPECT_EQ(AdsManager::Instance()->bannerID_Mediation, "built-in-banner");
  EXPECT_EQ(AdsManager::Instance()->medRecID_Mediation, "built-in-mrec");
  // A faulted fetch must not hold up the ending: the panel still has to appear within 1.1 s.
  gm().Complete();
  run(1.1f);
  EXPECT_TRUE(active("UI/CompletePanel")) << "the level still completes";
}

TEST_F(RemoteFlags, TheGameplayBannerFollowsItsFlagOnlyAfterACompletedFetch) {
  struct Case {
    TaskStatus status;
    const char* value;
    int shows, hides;
  };
  // After a completed fetch the flag decides between show and hide, and the unreadable "maybe"
  // counts as false and hides. After a faulted or canceled fetch the banner is left alone, so both
  // counts are 0 even though the value is "true".
  const Case cases[] = {{TaskStatus::Completed, "true", 1, 0},
                        {TaskStatus::Completed, "false", 0, 1},
                        {TaskStatus::Completed, "maybe", 0, 1},
                        {TaskStatus::Faulted, "true", 0, 0},
                        {TaskStatus::Canceled, "true", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    start();
    remote->outcome = c.status;
    remote->active = {{"banner_ad_gameplay", c.value}};
    loadGameplay();
    h().step();
    EXPECT_EQ(mediation->count("showBanner banner-ad-unit-placeholder"), c.shows);
    EXPECT_EQ(mediation->count("hideBanner banner-ad-unit-placeholder"), c.hides);
  }
}

TEST_F(RemoteFlags, AFetchEndingAfterItsControllerIsGoneIsDropped) {
  start();
  // Keeps both fetches pending across the scene change, so they finish only when the level's
  // controller no longer exists.
  remote->hold = true;
  loadGameplay();
  h().engine().scenes().addSource("Other", R"({"objects": [{"name": "Nothing"}]})");
  h().engine().scenes().load("Other");
  h().step();
  ASSERT_EQ(h().scene().name(), "Other");
  remote->release();
  // The level's result must be dropped without touching the banner. The AdsManager survives the
  // change of scene and still logs its own completion, hence exactly one line.
  h().step(2);
  EXPECT_EQ(mediation->count("showBanner banner-ad-unit-placeholder") +
                mediation->count("hideBanner banner-ad-unit-placeholder"),
            0);
  EXPECT_EQ(h().log().count("Fetch completed successfully!"), 1) << "the AdsManager still lives";
}

// The level-end interstitial: once per ending, only after the scene's fetch, mediation first.
struct EndAdCase {
  const char* name;
  bool fail;
  bool fetched;
  const char* flag;
  bool mediationReady;
  bool videoReady;
  int mediationShows, videoShows;
  bool adNotReadyLine;
};

TEST_F(RemoteFlags, TheLevelEndInterstitialTable) {
  // When both networks are ready, mediation wins and the video count stays 0. The video network is
  // the second choice, and "ad not ready" is logged only if the flag allowed an ad and neither
  // network had one. With the flag off, unreadable or not yet fetched, nothing is shown or logged.
  const EndAdCase cases[] = {
      {"win, mediation ready", false, true, "true", true, true, 1, 0, false},
      {"win, video only", false, true, "true", false, true, 0, 1, false},
      {"win, nothing ready", false, true, "true", false, false, 0, 0, true},
      {"win, flag off", false, true, "false", true, true, 0, 0, false},
      {"win, flag not a boolean", false, true, "sometimes", true, true, 0, 0, false},
      {"win, no fetch yet", false, false, "true", true, true, 0, 0, false},
      {"fail, mediation ready", true, true, "1", true, true, 1, 0, false},
      {"fail, video only", true, true, "1", false, true, 0, 1, false},
      {"fail, flag off", true, true, "0", true, true, 0, 0, false},
      {"fail, no fetch yet", true, false, "1", true, true, 0, 0, false}};
  for (const EndAdCase& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    // Held and never released, the fetch stays unfinished for the whole ending, although the
    // flag's value can already be read.
    remote->hold = !c.fetched;
    // Each ending has its own flag, so only the one belonging to this row is defined.
    remote->active = {{c.fail ? "interestial_fail" : "interestial_win", c.flag}};
    mediation->interstitialReady = c.mediationReady;
    if (c.videoReady) video->ready.insert("Interstitial_Android");
    loadGameplay();
    h().step();
    c.fail ? gm().Fail() : gm().Complete();
    // Long enough for either ending to finish. The counts also show that the ad is not repeated in
    // the remaining time.
    run(2.f);
    EXPECT_EQ(mediation->count("showInterstitial "), c.mediationShows);
    EXPECT_EQ(static_cast<int>(video->shows.size()), c.videoShows);
    EXPECT_EQ(h().log().count("ad not ready"), c.adNotReadyLine ? 1 : 0);
    EXPECT_TRUE(active(c.fail ? "UI/FailedPanel" : "UI/CompletePanel")) << "the ending completes";
  }
}

TEST_F(RemoteFlags, TheFailureInterstitialComesWithTheFreezeNotBefore) {
  start();
  remote->active = {{"interestial_fail", "true"}};
  mediation->interstitialReady = true;
  loadGameplay();
  h().step();
  gm().Fail();
  // The failure freezes the game after half a second: at 0.4 s no ad may have been asked for, at
  // 0.6 s exactly one.
  run(0.4f);
  EXPECT_EQ(mediation->count("showInterstitial "), 0);
  run(0.2f);
  EXPECT_EQ(mediation->count("showInterstitial "), 1);
}

}  // namespace
