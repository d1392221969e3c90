#include "game/menus/preloader.h"

#include "game/shared/ads_calls.h"
#include "game/shared/remote_flags.h"
#include "game/shared/scene_names.h"
#include "platform/engine.h"

namespace {

constexpr float kInterstitialAt = 5.f;
constexpr float kMenuAfterInterstitial = 1.f;

}  // namespace

void Preloader::reflect(eng::TypeBuilder<Preloader>&) {}

// The splash fetches its own flags, so that the remote switch of the splash interstitial does what
// its name says; offline, or when the fetch is late, the flag stays false and nothing shows.
void Preloader::onEnable() {
  game::startRemoteFetch(*this, [this](const eng::TaskResult& r) { FetchComplete(r); });
}

void Preloader::FetchComplete(const eng::TaskResult& result) {
  if (game::finishRemoteFetch(engine(), result, game::FetchLog::Outcomes)) isDataFetched = true;
}

void Preloader::start() {
  startRoutine(splash());
}

eng::Routine Preloader::splash() {
  co_await eng::WaitSeconds{kInterstitialAt};
  splashInterstitial();
  co_await eng::WaitSeconds{kMenuAfterInterstitial};
  engine().scenes().load(game::scenes::kMainMenu);
}

void Preloader::splashInterstitial() {
  if (isDataFetched)
    splash_interstitial_display =
        game::readRemoteFlag(engine(), game::remote_keys::kSplashInterstitial);
  if (splash_interstitial_display) game::showDisplayOrVideoInterstitial("the splash interstitial");
}
