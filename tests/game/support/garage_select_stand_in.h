/// Stands in for the garage's controller until the garage scene lands: it makes the calls on
/// AdsManager that the garage makes, at the same moments (the banner after its fetch, Select's
/// interstitial chain, the watch-ad chain, GiveReward). When the real garage arrives, tests that
/// use this swap to it and this file goes.
#pragma once

#include "game/ads/ads_manager.h"
#include "game/shared/pref_keys.h"
#include "game/shared/remote_flags.h"
#include "platform/engine.h"
#include "platform/preferences.h"

namespace test {

class GarageSelectStandIn : public eng::Component {
 public:
  static void reflect(eng::TypeBuilder<GarageSelectStandIn>& t) {
    t.op("Select", &GarageSelectStandIn::Select)
        .op("OnClickWatchAD", &GarageSelectStandIn::OnClickWatchAD)
        .op("GiveReward", &GarageSelectStandIn::GiveReward);
  }

  bool fetchIsCompleted = false, banner_car_sel = false, interestial_loading = false;

  // The chain of the vehicle chosen for play, after the vehicle is stored.
  void Select() {
    if (fetchIsCompleted)
      interestial_loading =
          game::readRemoteFlag(engine(), game::remote_keys::kInterstitialGameplayLoading);
    AdsManager::Instance()->HideBanner_Mediation();
    if (interestial_loading) showFirstOr(&AdsManager::ShowVideoAd);
  }

  void OnClickWatchAD() { showFirstOr(&AdsManager::ShowVideoAd_Rewarded); }

  void GiveReward() {
    AdsManager* ads = AdsManager::Instance();
    if (!ads->isRewardedFinished) return;
    ads->isRewardedFinished = false;
    eng::PreferencesStore& prefs = engine().prefs();
    prefs.setInt(game::keys::kTotalScore, prefs.getInt(game::keys::kTotalScore) + 2500);
  }

 private:
  // The display interstitial if loaded, else the mediation one if ready, else `last`.
  static void showFirstOr(void (AdsManager::*last)()) {
    AdsManager* ads = AdsManager::Instance();
    if (ads->IsDisplayInterstitialLoaded())
      ads->display_ShowInterstitial();
    else if (ads->IsMediationInterstitialReady())
      ads->ShowInterstitial_Mediation();
    else
      (ads->*last)();
  }

 protected:
  void onEnable() override {
    game::startRemoteFetch(*this, [this](const eng::TaskResult& r) {
      if (!game::finishRemoteFetch(engine(), r, game::FetchLog::Silent)) return;
      fetchIsCompleted = true;
      banner_car_sel = game::readRemoteFlag(engine(), game::remote_keys::kBannerCarSelection);
      AdsManager* ads = AdsManager::Instance();
      banner_car_sel ? ads->ShowBanner_Mediation() : ads->HideBanner_Mediation();
    });
  }
};

}  // namespace test
