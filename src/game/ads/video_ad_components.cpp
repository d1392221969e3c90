/*
 * Connects scene components to the video network, which is looked up as a service at each use and
 * may be absent. The placement components share a base that picks the platform's placement at
 * creation, then loads and shows it with the component itself as listener, so results return
 * through the onVideoAd callbacks. A finished view starts the next load in the two rewarded
 * components, and in the button it also pays coins. The initialiser starts the network and, once
 * that is reported complete, tells its button to load.
 */
#include "game/ads/video_ad_components.h"

#include "game/shared/coins.h"
#include "platform/engine.h"
#include "platform/field_codec.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/scene.h"
#include "platform/settings.h"
#include "platform/ui.h"

namespace {

constexpr int kRewardCoins = 1000;
constexpr const char* kRewardedPlacement = "Rewarded_Android";

// A free function because AdsInitializer needs the network too and does not share the placement
// base.
eng::VideoNetwork* videoNetwork(const eng::Component& c) {
  return c.engine().services().get<eng::VideoNetwork>();
}

/// `iPhone` on the iPhone platform, `android` everywhere else.
const std::string& forPlatform(const eng::Component& c, const std::string& android,
                               const std::string& iPhone) {
  // Returns a reference to one of the two arguments, so both must outlive its use; the callers
  // here copy it at once.
  return c.engine().device().platform() == game::kIPhonePlatform ? iPhone : android;
}

}  // namespace

// ---- VideoPlacementComponent

void VideoPlacementComponent::awake() {
  // Chosen once. Later loads, shows and callback checks use _adUnitId, so changing the
  // per-platform fields after this has no effect.
  _adUnitId = forPlatform(*this, _androidAdUnitId, _iOsAdUnitId);
}

eng::VideoNetwork* VideoPlacementComponent::network() const {
  return videoNetwork(*this);
}

// Returns once the request is made; the outcome arrives later in onVideoAdLoaded or
// onVideoAdFailedToLoad. Without a network the log line is all that happens.
void VideoPlacementComponent::loadPlacement() {
  eng::Log::info("Loading Ad: " + _adUnitId);
  if (eng::VideoNetwork* v = network()) v->load(_adUnitId, this);
}

void VideoPlacementComponent::showPlacement() {
  if (eng::VideoNetwork* v = network()) v->showWithListener(_adUnitId, this);
}

// Logs only and does not retry: another attempt needs a new loadPlacement call.
void VideoPlacementComponent::onVideoAdFailedToLoad(const std::string& placement,
                                                    const std::string& error,
                                                    const std::string& message) {
  eng::Log::info("Error loading Ad Unit " + placement + ": " + error + " - " + message);
}

void VideoPlacementComponent::onVideoAdShowFailure(const std::string& placement,
                                                   const std::string& error,
                                                   const std::string& message) {
  eng::Log::info("Error showing Ad Unit " + placement + ": " + error + " - " + message);
}

// ---- RewardedAdsButton

void RewardedAdsButton::reflect(eng::TypeBuilder<RewardedAdsButton>& t) {
  reflectPlacements(t);
  t.field("_showAdButton", &RewardedAdsButton::_showAdButton)
      .field("freeCoins", &RewardedAdsButton::freeCoins)
      .op("LoadAd", &RewardedAdsButton::LoadAd)
      .op("ShowAd", &RewardedAdsButton::ShowAd)
      .op("TaskOnClick", &RewardedAdsButton::TaskOnClick)
      .op("Free_Coins", &RewardedAdsButton::Free_Coins);
}

void RewardedAdsButton::setInteractable(bool on) {
  if (eng::Button* b = _showAdButton.get()) b->setInteractable(on);
}

void RewardedAdsButton::awake() {
  // The base must run first: it sets _adUnitId, which the load and the callbacks compare against.
  // An override that skipped it would leave the placement empty.
  VideoPlacementComponent::awake();
  // Off until something reports an ad, either onEnable finding one ready or onVideoAdLoaded.
  setInteractable(false);
}

void RewardedAdsButton::onEnable() {
  // The fixed name, not _adUnitId: the network's own rewarded placement decides.
  eng::VideoNetwork* v = network();
  // With no network the button is disabled, the same as when no ad is ready.
  setInteractable(v && v->isReady(kRewardedPlacement));
}

void RewardedAdsButton::start() {
  // The listener holds a Ref, not this, because the button is a separate object and may be pressed
  // after the component is gone.
  eng::Ref<RewardedAdsButton> self(this);
  if (eng::Button* b = _showAdButton.get())
    b->onClick().addListener([self] {
      if (RewardedAdsButton* r = self.get()) r->TaskOnClick();
    });
}

void RewardedAdsButton::onDestroy() {
  // Clears the button completely, including listeners that other code added to it.
  if (eng::Button* b = _showAdButton.get()) b->onClick().removeAllListeners();
}

void RewardedAdsButton::TaskOnClick() {
  onVideoAdLoaded(_adUnitId);
}

void RewardedAdsButton::onVideoAdLoaded(const std::string& placement) {
  eng::Log::info("Ad Loaded: " + placement);
  // A report for another placement is logged but neither enables the button nor adds a listener.
  if (placement != _adUnitId) return;
  // Each report adds one more listener, as the button has always done.
  eng::Ref<RewardedAdsButton> self(this);
  if (eng::Button* b = _showAdButton.get())
    b->onClick().addListener([self] {
      if (RewardedAdsButton* r = self.get()) r->ShowAd();
    });
  setInteractable(true);
}

void RewardedAdsButton::ShowAd() {
  // Switched off before the show request, so a second tap cannot ask for another show meanwhile.
  // It comes back through onVideoAdLoaded, or through onEnable if an ad is ready.
  setInteractable(false);
  showPlacement();
}

void RewardedAdsButton::onVideoAdShowComplete(const std::string& placement,
                                              eng::VideoCompletionState state) {
  // Only a view of this placement watched to its end gets past here; any other ending neither pays
  // nor loads the next ad.
  if (placement != _adUnitId || state != eng::VideoCompletionState::Completed) return;
  eng::Log::info("Tarvo Ads Rewarded Ad Completed");
  // Opens the gate that Free_Coins checks and closes again, so each completed view pays once.
  freeCoins = true;
  eng::Log::info("hello");
  Free_Coins();
  // Asks for the next ad straight away; its load report is what makes the button usable again.
  loadPlacement();
}

// Can also be called by name through reflection, so the flag decides. After a completed view the
// first call adds 1000 and clears the flag, and a second call adds nothing.
void RewardedAdsButton::Free_Coins() {
  if (!freeCoins) return;
  game::addCoins(engine().prefs(), kRewardCoins);
  freeCoins = false;
}

// ---- AdsInitializer

void AdsInitializer::reflect(eng::TypeBuilder<AdsInitializer>& t) {
  t.field("_androidGameId", &AdsInitializer::_androidGameId)
      .field("_iOsGameId", &AdsInitializer::_iOsGameId)
      .field("_testMode", &AdsInitializer::_testMode)
      .field("_enablePerPlacementMode", &AdsInitializer::_enablePerPlacementMode)
      .field("rewardedAdsButtonScript", &AdsInitializer::rewardedAdsButtonScript)
      .op("InitializeAds", &AdsInitializer::InitializeAds)
      .op("InitializeVideoNetwork", &AdsInitializer::InitializeVideoNetwork);
}

void AdsInitializer::awake() {
  // An id set in the scene wins over the settings. Only the Android id has this fallback; with
  // neither source it stays empty.
  if (!_androidGameId.empty()) return;
  if (const auto* s = engine().services().get<eng::Settings>()) _androidGameId = s->video.gameId;
}

// Run from start(). It passes no listener, so the outcome of this initialisation does not reach
// the callbacks below.
void AdsInitializer::InitializeVideoNetwork() {
  if (eng::VideoNetwork* v = videoNetwork(*this))
    v->initialize(_androidGameId, _testMode, false, nullptr);
}

// Unlike InitializeVideoNetwork, this picks the id by platform, honours the per-placement setting
// and passes itself as listener.
void AdsInitializer::InitializeAds() {
  _gameId = forPlatform(*this, _androidGameId, _iOsGameId);
  if (eng::VideoNetwork* v = videoNetwork(*this))
    v->initialize(_gameId, _testMode, _enablePerPlacementMode, this);
  onInitializationComplete();
}

void AdsInitializer::onInitializationComplete() {
  eng::Log::info("Tarvo Ads initialization complete.");
  // The button does not load in its own start(), so this call is what gets its first ad. An unset
  // reference is skipped.
  if (RewardedAdsButton* b = rewardedAdsButtonScript.get()) b->LoadAd();
}

void AdsInitializer::onInitializationFailed(const std::string& error, const std::string& message) {
  eng::Log::info("Tarvo Ads Initialization Failed: " + error + " - " + message);
}

// ---- IntialiazeRewardedVideo

void IntialiazeRewardedVideo::reflect(eng::TypeBuilder<IntialiazeRewardedVideo>& t) {
  reflectPlacements(t);
  t.op("LoadAd", &IntialiazeRewardedVideo::LoadAd).op("ShowAd", &IntialiazeRewardedVideo::ShowAd);
}

// Only logs, whatever the placement: this component has no button to enable, and ShowAd is left to
// its caller.
void IntialiazeRewardedVideo::onVideoAdLoaded(const std::string& placement) {
  eng::Log::info("Ad Loaded: " + placement);
}

void IntialiazeRewardedVideo::onVideoAdShowComplete(const std::string& placement,
                                                    eng::VideoCompletionState state) {
  if (placement != _adUnitId || state != eng::VideoCompletionState::Completed) return;
  eng::Log::info("Tarvo Ads Rewarded Ad Completed");
  // Keeps an ad in stock: start() loads the first, and each completed view loads the one after it.
  // No coins are paid here.
  LoadAd();
}

// ---- InterstitialAdExample

eng::Ref<InterstitialAdExample> InterstitialAdExample::instance_;

void InterstitialAdExample::reflect(eng::TypeBuilder<InterstitialAdExample>& t) {
  reflectPlacements(t);
  t.op("LoadInterestitial_Video", &InterstitialAdExample::LoadInterestitial_Video)
      .op("ShowAd", &InterstitialAdExample::ShowAd);
}

InterstitialAdExample& InterstitialAdExample::Instance(eng::Engine& engine) {
  // The reference is empty before the first call and again once the held component is destroyed,
  // for instance with its scene; the next call then makes a new one.
  if (InterstitialAdExample* held = instance_.get()) return *held;
  eng::GameObject* object = engine.scene().createObject("InterstitialAdExample");
  InterstitialAdExample* made = object->addComponent<InterstitialAdExample>();
  // The only place that fills instance_, so a component placed by a scene file is not the one
  // returned here.
  instance_ = made;
  return *made;
}

void InterstitialAdExample::onDestroy() {
  // Clears the reference only for the held component, so destroying another one of this type does
  // not drop it.
  if (instance_.get() == this) instance_ = nullptr;
}

void InterstitialAdExample::LoadInterestitial_Video() {
  loadPlacement();
  // Written as soon as the request is made, before its result is known.
  eng::Log::info("ad loadeddddd");
}

void InterstitialAdExample::ShowAd() {
  eng::Log::info("Showing Ad: " + _adUnitId);
  showPlacement();
}

// Replaces the base's line with a slightly different layout: the colon comes before the placement,
// and a dash follows it.
void InterstitialAdExample::onVideoAdFailedToLoad(const std::string& placement,
                                                  const std::string& error,
                                                  const std::string& message) {
  eng::Log::info("Error loading Ad Unit: " + placement + " - " + error + " - " + message);
}
