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

}  // namespace game
