/*
 * Looks the ads object up afresh for each operation and turns its absence into a logged skip; the
 * interstitial helper then asks just one of two networks.
 */
#include "game/shared/ads_calls.h"

#include <string>

#include "platform/log.h"

namespace game {

AdsCalls* adsFor(const char* op) {
  AdsCalls* ads = AdsCalls::Instance();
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
