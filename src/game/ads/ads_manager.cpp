// AdsManager: registration, the start sequence, the remote id replacement and the service
// lookups. The placements are in ads_placements.cpp, the services in ads_services.cpp.
#include "game/ads/ads_manager.h"

#include "game/shared/remote_flags.h"
#include "platform/engine.h"
#include "platform/field_codec.h"
#include "platform/object.h"
#include "platform/scene.h"

// Registers one manager for the whole run, brings the ad networks and services up, and swaps in ad
// unit ids that arrive from remote configuration. awake() settles the registration and the first
// ids, onEnable() begins the fetch, and start() creates views and loads with whatever ids are held
// by then. The fetch may answer before or after start(): started_ tells FetchComplete() whether
// storing the ids is enough or new views and loads are needed. duplicate_ keeps a second object
// out of both the fetch and the start. Network lookups can return null, and their callers then go
// on without that network.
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
      .op("RequestDisplayInterstitial", &AdsManager::RequestDisplayInterstitial)
      .op("InitializeRewardedAds_Mediation", &AdsManager::InitializeRewardedAds_Mediation)
      .op("ShowRewarded_Mediation", &AdsManager::ShowRewarded_Mediation)
      .op("InitializeBanner", &AdsManager::InitializeBanner)
      .op("InitializeBannerMedium", &AdsManager::InitializeBannerMedium)
      .op("showBanner", &AdsManager::showBanner)
      .op("showBannerBottom", &AdsManager::showBannerBottom)
      .op("showBannerTopRight", &AdsManager::showBannerTopRight)
      .op("showBannerTopLeft", &AdsManager::showBannerTopLeft)
      .op("hideBanner", &AdsManager::hideBanner)
      .op("showBanner_Medium", &AdsManager::showBanner_Medium)
      .op("showBanner_Medium_TopRight", &AdsManager::showBanner_Medium_TopRight)
      .op("hideBanner_Medium", &AdsManager::hideBanner_Medium)
      .op("InitializeVideoAds", &AdsManager::InitializeVideoAds)
      .op("LogEvent", &AdsManager::LogEvent)
      .op("LogCaughtException", &AdsManager::LogCaughtException)
      .op("ToggleTokenOnInit", &AdsManager::ToggleTokenOnInit);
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

  const eng::Settings& s = settings();
  // A game id set in the editor wins; only an empty one is filled from the settings.
  if (VideoGameID.empty()) VideoGameID = s.video.gameId;
  topic = s.pushTopic;
  // In test mode both banner sizes share one test id. A later fetch may still overwrite
  // interstitial_id_display, so RequestDisplayInterstitial() checks Test_Ads again.
  if (Test_Ads) {
    interstitial_id_display = s.display.testInterstitialId;
    mediumBanner = s.display.testBannerId;
    DisplayBanner = s.display.testBannerId;
  }
}

void AdsManager::onEnable() {
  if (duplicate_) return;
  FetchDataAsync();
}

void AdsManager::start() {
  if (duplicate_ || lowMemory()) return;
  started_ = true;
  if (auto* d = display()) d->initialize([] {});
  ServicesInitilization();
  RequestDisplayInterstitial();
  IntializeMediationSdk();
  InitializeBannerAds_Mediation();
  InitializeInterstitialAds_Mediation();
  InitializeMRecAds_Mediation();
  // No scene places a video initialiser: the rewarded videos of the menu and the garage and the
  // video interstitial at the end of every fallback chain need the network started here.
  InitializeVideoAds();
}

void AdsManager::onDestroy() {
  // A duplicate gets here too and must leave the registration and the listener of the first object
  // alone.
  if (AdsCalls::Instance() != this) return;
  registered_ = nullptr;
  // The network was given a plain pointer to this object, so it is taken back before the object
  // goes.
  if (auto* m = mediation()) m->setListener(nullptr);
}

bool AdsManager::lowMemory() const {
  // The limit is 1001, so a device reporting exactly 1000 MB counts as small and one reporting
  // 1001 does not.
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
eng::ServicesCore* AdsManager::servicesCore() const {
  return engine().services().get<eng::ServicesCore>();
}
const eng::Settings& AdsManager::settings() const {
  static const eng::Settings kNone;  // no settings provided: every id and key is empty
  const eng::Settings* s = engine().services().get<eng::Settings>();
  return s ? *s : kNone;
}

void AdsManager::IntializeMediationSdk() {
  eng::MediationNetwork* m = mediation();
  if (!m) return;
  const eng::Settings::Mediation& s = settings().mediation;
  // The listener, test devices, key and user are all handed over before initialize(), so the SDK
  // starts with them in place.
  m->setListener(this);  // its SDK-initialised event does nothing here
  m->setTestDeviceAdvertisingIds(s.testDeviceIds);
  m->setSdkKey(s.sdkKey);
  m->setUserId(s.userId);
  m->initialize();
}

void AdsManager::FetchDataAsync() {
  game::startRemoteFetch(*this, [this](const eng::TaskResult& r) { FetchComplete(r); });
}

void AdsManager::FetchComplete(const eng::TaskResult& result) {
  const std::string banner = bannerID_Mediation, interstitial = interstitialID_Mediation,
                    mrec = medRecID_Mediation, display = interstitial_id_display;
  if (!game::finishRemoteFetch(engine(), result, game::FetchLog::Outcomes)) {
    if (result.status != eng::TaskStatus::Canceled && result.status != eng::TaskStatus::Faulted)
      return;
    const eng::Settings::Mediation& s = settings().mediation;
    bannerID_Mediation = s.bannerId;
    interstitialID_Mediation = s.interstitialId;
    medRecID_Mediation = s.mediumRectangleId;
  } else {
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
  // The views and the first load were made for the ids held at start. A replaced id only works
  // for later show, hide and ready calls if the network has a view and a load for it too.
  if (!started_) return;
  if (bannerID_Mediation != banner) InitializeBannerAds_Mediation();
  if (medRecID_Mediation != mrec) InitializeMRecAds_Mediation();
  // A reload waiting out its back-off asks for the new id when it runs.
  if (interstitialID_Mediation != interstitial && interstitialRetryAt_ < 0) LoadInterstitial();
  // A display interstitial requested for the old id is asked for again with the new one, once;
  // one that fails with its own id stays failed, as the network's rule is.
  if (interstitial_id_display != display && !Test_Ads && !IsDisplayInterstitialLoaded())
    RequestDisplayInterstitial();
}

void AdsManager::holdStandby(eng::Engine& engine, eng::GameObject& object) {
  standby_ = &object;
  // The first frame's queue runs after the first scene has loaded, before anything starts.
  engine.mainThread().post([standby = eng::Ref<eng::GameObject>(&object)] {
    eng::GameObject* o = standby.get();
    if (!o || o->activeSelf()) return;  // a controller's call switched it on already
    standby_ = nullptr;
    if (AdsCalls::Instance())
      o->scene().destroy(o);  // the first scene brought its own
    else
      o->setActive(true);
  });
}

namespace game {

void prepareFallbackAdsManager(eng::Engine& engine) {
  eng::GameObject* object = engine.scenes().persistent().createObject("AdsManager");
  object->setActive(false);
  object->addComponent<AdsManager>();
  AdsManager::holdStandby(engine, *object);
}

AdsManager& ensureAdsManager(eng::Engine& engine) {
  // Registration is done by awake(), not here; looking it up first keeps an existing manager and
  // the ids it already holds.
  if (AdsManager* registered = AdsManager::Instance()) return *registered;
  eng::GameObject* object = engine.scenes().persistent().createObject("AdsManager");
  return *object->addComponent<AdsManager>();
}

}  // namespace game
