#include "game/ads/ads_manager.h"

#include <exception>
#include <functional>
#include <memory>

#include "game/shared/coins.h"
#include "game/shared/remote_flags.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/preferences.h"
#include "platform/scene.h"

namespace {

// Network code is outside the game: whatever it throws is logged and the caller goes on.
template <class F>
void contained(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    eng::Log::exception(std::string("AdsManager: ") + e.what());
  } catch (...) {
    eng::Log::exception("AdsManager: unknown error");
  }
}

// A show result is acted on once, whatever the network does: a repeated "finished" would pay the
// reward again.
std::function<void(eng::VideoShowResult)> once(eng::Ref<AdsManager> self,
                                               void (AdsManager::*handler)(eng::VideoShowResult)) {
  auto delivered = std::make_shared<bool>(false);
  return [self, handler, delivered](eng::VideoShowResult r) {
    if (*delivered) return;
    *delivered = true;
    if (AdsManager* a = self.get()) (a->*handler)(r);
  };
}

}  // namespace

void AdsManager::reflect(eng::TypeBuilder<AdsManager>& t) {
  t.field("isDebugLog", &AdsManager::isDebugLog)
      .field("Test_Ads", &AdsManager::Test_Ads)
      .field("isRewardedFinished", &AdsManager::isRewardedFinished)
      .field("bannerID_Mediation", &AdsManager::bannerID_Mediation)
      .field("interstitialID_Mediation", &AdsManager::interstitialID_Mediation)
      .field("rewardedID_Mediation", &AdsManager::rewardedID_Mediation)
      .field("medRecID_Mediation", &AdsManager::medRecID_Mediation)
      .field("interstitial_id_display", &AdsManager::interstitial_id_display)
      .field("VideoGameID", &AdsManager::VideoGameID)
      .op("ShowBanner_Mediation", &AdsManager::ShowBanner_Mediation)
      .op("HideBanner_Mediation", &AdsManager::HideBanner_Mediation)
      .op("ShowMedRectangle_Mediation", &AdsManager::ShowMedRectangle_Mediation)
      .op("HideMedRectangle_Mediation", &AdsManager::HideMedRectangle_Mediation)
      .op("ShowInterstitial_Mediation", &AdsManager::ShowInterstitial_Mediation)
      .op("display_ShowInterstitial", &AdsManager::display_ShowInterstitial)
      .op("ShowVideoAd", &AdsManager::ShowVideoAd)
      .op("ShowVideoAd_Rewarded", &AdsManager::ShowVideoAd_Rewarded)
      .op("RequestDisplayInterstitial", &AdsManager::RequestDisplayInterstitial);
}

void AdsManager::awake() {
  if (AdsCalls* registered = AdsCalls::Instance(); registered && registered != this) {
    // The registered one keeps every id, view, counter and flag; this object goes.
    duplicate_ = true;
    scene().destroy(&gameObject());
    return;
  }
  registered_ = this;
  eng::GameObject* root = &gameObject();
  while (root->transform().parent()) root = root->transform().parent();
  root->scene().markSurvivesLoad(root);
}

void AdsManager::onEnable() {
  if (duplicate_) return;
  FetchDataAsync();
}

void AdsManager::onDestroy() {
  if (AdsCalls::Instance() == this) registered_ = nullptr;
}

bool AdsManager::lowMemory() const {
  return engine().device().systemMemoryMB() < kLowMemoryLimitMB;
}

eng::MediationNetwork* AdsManager::mediation() const {
  return engine().services().get<eng::MediationNetwork>();
}
eng::DisplayNetwork* AdsManager::display() const {
  return engine().services().get<eng::DisplayNetwork>();
}
eng::VideoNetwork* AdsManager::video() const {
  return engine().services().get<eng::VideoNetwork>();
}

// The mediation operations obey the low-memory rule through the network itself: on a small device
// it was never started, so it shows nothing.
void AdsManager::ShowBanner_Mediation() {
  if (auto* m = mediation()) contained([&] { m->showBanner(bannerID_Mediation); });
}
void AdsManager::HideBanner_Mediation() {
  if (auto* m = mediation()) contained([&] { m->hideBanner(bannerID_Mediation); });
}
void AdsManager::ShowMedRectangle_Mediation() {
  if (auto* m = mediation()) contained([&] { m->showMRec(medRecID_Mediation); });
}
void AdsManager::HideMedRectangle_Mediation() {
  if (auto* m = mediation()) contained([&] { m->hideMRec(medRecID_Mediation); });
}

bool AdsManager::IsMediationInterstitialReady() const {
  bool ready = false;
  if (auto* m = mediation())
    contained([&] { ready = m->isInterstitialReady(interstitialID_Mediation); });
  return ready;
}

void AdsManager::ShowInterstitial_Mediation() {
  auto* m = mediation();
  if (!m) return;
  contained([&] {
    if (m->isInterstitialReady(interstitialID_Mediation))
      m->showInterstitial(interstitialID_Mediation);
  });
}

bool AdsManager::IsDisplayInterstitialLoaded() const {
  if (lowMemory() || !sp_interstitial) return false;
  bool loaded = false;
  contained([&] { loaded = sp_interstitial->isLoaded(); });
  return loaded;
}

void AdsManager::display_ShowInterstitial() {
  if (lowMemory() || !sp_interstitial) return;
  contained([&] {
    if (sp_interstitial->isLoaded()) sp_interstitial->show();
  });
}

void AdsManager::RequestDisplayInterstitial() {
  if (lowMemory()) return;
  auto* d = display();
  if (!d) return;
  contained([&] {
    sp_interstitial.reset();
    const std::string& id = Test_Ads ? builtIn_.displayTestInterstitial : interstitial_id_display;
    sp_interstitial = d->createInterstitial(id);
    if (!sp_interstitial) return;
    eng::Ref<AdsManager> self(this);
    sp_interstitial->setOnClosed([self] {
      if (AdsManager* a = self.get()) a->splashHandleOnAdClosed();
    });
    sp_interstitial->load();
  });
}

void AdsManager::splashHandleOnAdClosed() {
  eng::Log::info("HandleAdClosed event received");
  RequestDisplayInterstitial();
}

void AdsManager::ShowVideoAd() {
  if (lowMemory()) return;
  auto* v = video();
  contained([&] {
    if (v && v->isReady(kVideoInterstitialPlacement)) {
      v->show(kVideoInterstitialPlacement, once(this, &AdsManager::AdCallbackhandler_videoAds));
    } else {
      eng::Log::info("ad not ready");
    }
  });
}

void AdsManager::AdCallbackhandler_videoAds(eng::VideoShowResult result) {
  switch (result) {
    case eng::VideoShowResult::Failed:
      eng::Log::info("I swear this has never happened to me before");
      return;
    case eng::VideoShowResult::Finished:
      eng::Log::info("Ad Finished. Rewarding player...");
      [[fallthrough]];
    case eng::VideoShowResult::Skipped:
      ShowBanner_Mediation();
      ShowMedRectangle_Mediation();
      return;
  }
}

bool AdsManager::IsCheckVideoRewardedReady() const {
  bool ready = false;
  if (auto* v = video()) contained([&] { ready = v->isReady(kVideoRewardedPlacement); });
  return ready;
}

void AdsManager::ShowVideoAd_Rewarded() {
  if (lowMemory()) return;
  auto* v = video();
  contained([&] {
    if (v && v->isReady(kVideoRewardedPlacement)) {
      v->show(kVideoRewardedPlacement, once(this, &AdsManager::AdCallbackhandlerRewarded));
    } else {
      eng::Log::info("hello it's bad ad unit");
    }
  });
}

void AdsManager::AdCallbackhandlerRewarded(eng::VideoShowResult result) {
  switch (result) {
    case eng::VideoShowResult::Finished: {
      eng::Log::info("Ad Finished. Rewarding player...");
      isRewardedFinished = true;
      game::addCoins(engine().prefs(), 1000);
      if (auto* v = video()) contained([&] { v->load(kVideoRewardedPlacement, nullptr); });
      return;
    }
    case eng::VideoShowResult::Skipped:
      eng::Log::info("Ad skipped. Son, I am dissapointed in you");
      isRewardedFinished = false;
      return;
    case eng::VideoShowResult::Failed:
      eng::Log::info("I swear this has never happened to me before");
      isRewardedFinished = false;
      return;
  }
}

void AdsManager::FetchDataAsync() {
  game::startRemoteFetch(*this, [this](const eng::TaskResult& r) { FetchComplete(r); });
}

void AdsManager::FetchComplete(const eng::TaskResult& result) {
  if (!game::finishRemoteFetch(engine(), result, game::FetchLog::Outcomes)) {
    if (result.status == eng::TaskStatus::Canceled || result.status == eng::TaskStatus::Faulted) {
      bannerID_Mediation = builtIn_.mediationBanner;
      interstitialID_Mediation = builtIn_.mediationInterstitial;
      medRecID_Mediation = builtIn_.mediationMRec;
    }
    return;
  }
  namespace rk = game::remote_keys;
  banner_remote_mediation = game::readRemoteText(engine(), rk::kBanner);
  medium_banner_remote_mediation = game::readRemoteText(engine(), rk::kMediumBanner);
  interestial_id_remote_mediation = game::readRemoteText(engine(), rk::kInterstitial);
  interestial_id_remote_display = game::readRemoteText(engine(), rk::kInterstitialDisplay);
  interstitial_id_display = interestial_id_remote_display;
  bannerID_Mediation = banner_remote_mediation;
  interstitialID_Mediation = interestial_id_remote_mediation;
  medRecID_Mediation = medium_banner_remote_mediation;
}

namespace game {

AdsManager& ensureAdsManager(eng::Engine& engine) {
  if (AdsManager* registered = AdsManager::Instance()) return *registered;
  eng::GameObject* object = engine.scenes().persistent().createObject("AdsManager");
  return *object->addComponent<AdsManager>();
}

}  // namespace game
