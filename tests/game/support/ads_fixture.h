/// The AdsManager tests' fixture: a scene that carries one AdsManager with its own editor ids.
#pragma once

#include "game/ads/ads_manager.h"
#include "game/support/game_fixture.h"

namespace test {

inline const char* kAdsScene = R"({"objects": [
  {"name": "Ads", "components": [{"type": "AdsManager", "fields": {
    "bannerID_Mediation": "first-banner", "interstitialID_Mediation": "first-inter",
    "medRecID_Mediation": "first-mrec"}}]}]})";

class Ads : public GameTest {
 protected:
  /// The manager of kAdsScene, its fetch held so that its editor ids stay.
  AdsManager& startAds(int memoryMB = 2048) {
    start(memoryMB);
    remote->hold = true;
    EXPECT_TRUE(h().loadJson("Splash", kAdsScene));
    return *AdsManager::Instance();
  }
};

}  // namespace test
