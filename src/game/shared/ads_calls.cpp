#include "game/shared/ads_calls.h"

#include <string>

#include "platform/log.h"
#include "platform/object.h"

namespace game {

AdsCalls* AdsCalls::InstanceOrStandby() {
  if (!registered_) {
    // A controller of a first scene without an ads object asks before the first frame does.
    if (eng::GameObject* standby = standby_.get()) {
      standby_ = nullptr;
      standby->setActive(true);
    }
  }
  return Instance();
}

AdsCalls* adsFor(const char* op) {
  AdsCalls* ads = AdsCalls::InstanceOrStandby();
  if (!ads)
    eng::Log::error(std::string("GAME: no AdsManager is registered; ") + op +
                    " skipped (game::install creates one)");
  return ads;
}

void showDisplayOrVideoInterstitial(const char* what) {
  AdsCalls* ads = adsFor(what);
  if (!ads) return;
  if (ads->IsDisplayInterstitialLoaded())
    ads->display_ShowInterstitial();
  else
    ads->ShowVideoAd();
}

}  // namespace game
