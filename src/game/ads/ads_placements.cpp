// AdsManager's placements: how each show, hide and load is served on its network, the handlers of
// the networks' events with the reload back-off, and the video results.
#include <climits>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>

#include "game/ads/ads_manager.h"
#include "game/shared/coins.h"
#include "platform/engine.h"
#include "platform/log.h"

namespace {

// Network code is outside the game: whatever it throws is logged and the caller goes on.
template <class F>
void contained(F&& f) {
  try {
    // f runs at once, before contained returns, so callers can capture locals by reference and
    // carry a result out through one. A return inside f ends only f, and a throw skips whatever
    // was left of it.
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
  // std::function copies what it holds, so the flag lives behind a shared_ptr: whichever copy of
  // the callback is called first marks the result as delivered for the others too.
  auto delivered = std::make_shared<bool>(false);
  return [self, handler, delivered](eng::VideoShowResult r) {
    // The flag is set before the handler runs, so a result delivered again from inside the handler
    // is dropped as well.
    if (*delivered) return;
    *delivered = true;
    // The manager is held through a Ref because the callback can outlive it. When the Ref yields
    // null, the result is dropped and no reward is paid.
    if (AdsManager* a = self.get()) (a->*handler)(r);
  };
}

constexpr int kRewardedVideoCoins = 1000;
constexpr int kLongestBackOffPower = 6;  // 2^6 = 64 s

}  // namespace

// ---- mediation banner and medium rectangle
// The mediation operations obey the low-memory rule through the network itself: on a small device
// it was never started, so it shows nothing.

void AdsManager::InitializeBannerAds_Mediation() {
  // Runs at start and again from FetchComplete when the fetch replaced the id. Show and hide name
  // the view by the id held at the time of the call, so a view has to be created for that same id
  // first.
  if (auto* m = mediation())
    contained([&] { m->createBanner(bannerID_Mediation, eng::AdPosition::TopCenter); });
}
void AdsManager::InitializeMRecAds_Mediation() {
  if (auto* m = mediation())
    contained([&] { m->createMRec(medRecID_Mediation, eng::AdPosition::BottomLeft); });
}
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

// ---- mediation interstitial and rewarded ad

void AdsManager::InitializeInterstitialAds_Mediation() {
  // Only the first load is asked for here. Later ones follow from the events: hidden and display
  // failed load at once, load failed goes through retryLater.
  LoadInterstitial();
}
// start() does not call this, so no rewarded mediation ad is loaded until a scene control runs
// this operation.
void AdsManager::InitializeRewardedAds_Mediation() {
  // The listener registered at the SDK's start serves the rewarded events as well.
  if (auto* m = mediation()) m->setListener(this);
  LoadRewardedAd();
}

void AdsManager::LoadInterstitial() {
  if (auto* m = mediation()) contained([&] { m->loadInterstitial(interstitialID_Mediation); });
}
void AdsManager::LoadRewardedAd() {
  if (auto* m = mediation()) contained([&] { m->loadRewarded(rewardedID_Mediation); });
}

// Without a network, or when the query throws, the answer stays false, so a caller can treat both
// like an ad that has not loaded.
bool AdsManager::IsMediationInterstitialReady() const {
  bool ready = false;
  if (auto* m = mediation())
    contained([&] { ready = m->isInterstitialReady(interstitialID_Mediation); });
  return ready;
}

// An ad that is not ready is skipped without a log line or a return value. A caller that wants to
// fall back to another ad has to ask IsMediationInterstitialReady first.
void AdsManager::ShowInterstitial_Mediation() {
  auto* m = mediation();
  if (!m) return;
  contained([&] {
    if (m->isInterstitialReady(interstitialID_Mediation))
      m->showInterstitial(interstitialID_Mediation);
  });
}

void AdsManager::ShowRewarded_Mediation() {
  auto* m = mediation();
  if (!m) return;
  contained([&] {
    if (m->isRewardedReady(rewardedID_Mediation)) m->showRewarded(rewardedID_Mediation);
  });
}

// Both references must name members of this object, not locals: the delayed call writes to retryAt
// long after this method has returned.
void AdsManager::retryLater(int& attempts, double& retryAt, void (AdsManager::*reload)()) {
  // One chain of reloads per placement: a failure while a reload waits (a load for a replaced id
  // that was under way beside it) is that chain's, and neither counts nor schedules another.
  if (retryAt >= 0) return;
  // Counting stops at INT_MAX because overflowing a signed int is undefined behaviour.
  if (attempts < INT_MAX) ++attempts;
  // The count is raised first, so the first failure waits 2^1 = 2 s, the second 4 s and the sixth
  // 64 s. From then on the power stays at 6 and the delay at 64 s.
  const float delay = std::ldexp(1.f, std::min(kLongestBackOffPower, attempts));
  // The deadline doubles as the mark that a reload is waiting: zero or more means one is
  // scheduled, -1 means none.
  retryAt = engine().time().time() + delay;
  // Scaled time: while the game stands still (paused, a level ended) the reload waits too.
  invoke(
      [this, &retryAt, reload] {
        // Cleared before the reload runs. If the load reports its failure straight away,
        // retryLater would otherwise take this reload as still waiting, return early, and the
        // chain would end.
        retryAt = -1.0;
        (this->*reload)();
      },
      delay);
}

// A reload can be due but not yet run, so the result is held at zero: with a deadline of 42.0 and
// a clock at 42.5 it gives 0, not -0.5.
std::optional<double> AdsManager::interstitialRetryIn() const {
  if (interstitialRetryAt_ < 0) return std::nullopt;
  return std::max(0.0, interstitialRetryAt_ - engine().time().time());
}
std::optional<double> AdsManager::rewardedRetryIn() const {
  if (rewardedRetryAt_ < 0) return std::nullopt;
  return std::max(0.0, rewardedRetryAt_ - engine().time().time());
}

// The next failure starts again at the 2 s delay. A reload that is already waiting is not
// cancelled by this.
void AdsManager::onInterstitialLoaded(const std::string&) {
  retryAttempt_Interstitial_Mediation = 0;
}
void AdsManager::onInterstitialLoadFailed(const std::string&, const std::string&) {
  retryLater(retryAttempt_Interstitial_Mediation, interstitialRetryAt_,
             &AdsManager::LoadInterstitial);
}
// An ad that could not be displayed is replaced at once, without back-off; the delay applies only
// if that new load fails in turn.
void AdsManager::onInterstitialDisplayFailed(const std::string&, const std::string&) {
  LoadInterstitial();
}
void AdsManager::onInterstitialHidden(const std::string&) {
  LoadInterstitial();
}

void AdsManager::onRewardedLoaded(const std::string&) {
  retryAttempt_Rewarded_Mediation = 0;
}
void AdsManager::onRewardedLoadFailed(const std::string&, const std::string&) {
  retryLater(retryAttempt_Rewarded_Mediation, rewardedRetryAt_, &AdsManager::LoadRewardedAd);
}
void AdsManager::onRewardedDisplayFailed(const std::string&, const std::string&) {
  LoadRewardedAd();
}
void AdsManager::onRewardedHidden(const std::string&) {
  LoadRewardedAd();
}
// This only logs. The coins for a rewarded video are paid in AdCallbackhandlerRewarded, which
// serves the video network.
void AdsManager::onRewardReceived(const std::string&, int amount, const std::string& label) {
  eng::Log::info("Rewarded user: " + std::to_string(amount) + " " + label);
}

// ---- display interstitial

bool AdsManager::IsDisplayInterstitialLoaded() const {
  if (lowMemory() || !sp_interstitial) return false;
  // Stays false if the query throws.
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
    // The old ad is released first. If creation then throws or yields null, sp_interstitial stays
    // empty, and the loaded query and the show call treat that as no ad.
    sp_interstitial.reset();
    // Test mode reads the settings again on each request, because FetchComplete overwrites
    // interstitial_id_display with the remote id even while Test_Ads is set.
    const std::string& id =
        Test_Ads ? settings().display.testInterstitialId : interstitial_id_display;
    sp_interstitial = d->createInterstitial(id);
    if (!sp_interstitial) return;
    eng::Ref<AdsManager> self(this);
    // The handler is set before the load starts. Closing is the only event handled here, so a
    // failed load schedules no retry, unlike the mediation ads.
    sp_interstitial->setOnClosed([self] {
      if (AdsManager* a = self.get()) a->splashHandleOnAdClosed();
    });
    sp_interstitial->load();
  });
}

// Each closed ad is replaced by a newly created one, so the next show has something to find once
// that has loaded.
void AdsManager::splashHandleOnAdClosed() {
  eng::Log::info("HandleAdClosed event received");
  RequestDisplayInterstitial();
}

// ---- display banner views

void AdsManager::InitializeBanner() {
  if (lowMemory()) return;
  auto* d = display();
  if (!d) return;
  contained([&] {
    // Calling this again replaces the view. While bannerView is null, before the first call or
    // after a failed creation, the show and hide operations do nothing.
    bannerView.reset();
    bannerView = d->createBanner(DisplayBanner, eng::BannerSize::Standard, eng::AdPosition::Top);
    if (!bannerView) return;
    bannerView->load();
    // Loading ahead and hiding keeps the banner off the screen until one of the show operations
    // asks for it.
    bannerView->hide();
  });
}

void AdsManager::InitializeBannerMedium() {
  if (lowMemory()) return;
  auto* d = display();
  if (!d) return;
  contained([&] {
    bannerViewMedium.reset();
    bannerViewMedium = d->createBanner(mediumBanner, eng::BannerSize::MediumRectangle,
                                       eng::AdPosition::BottomLeft);
    if (!bannerViewMedium) return;
    bannerViewMedium->load();
    bannerViewMedium->hide();
  });
}

void AdsManager::showDisplayBanner(eng::DisplayBannerView* view, eng::AdPosition position) {
  if (lowMemory() || !view) return;
  contained([&] {
    // One view serves several places, so the position is set on each show, and before it:
    // showBannerBottom after showBannerTopLeft moves the same banner instead of adding a second.
    view->setPosition(position);
    view->show();
  });
}

void AdsManager::hideDisplayBanner(eng::DisplayBannerView* view) {
  if (lowMemory() || !view) return;
  // The view is kept, so a later show needs no new InitializeBanner call.
  contained([&] { view->hide(); });
}

void AdsManager::showBanner() {
  showDisplayBanner(bannerView.get(), eng::AdPosition::Top);
}
void AdsManager::showBannerBottom() {
  showDisplayBanner(bannerView.get(), eng::AdPosition::Bottom);
}
void AdsManager::showBannerTopRight() {
  showDisplayBanner(bannerView.get(), eng::AdPosition::TopRight);
}
void AdsManager::showBannerTopLeft() {
  showDisplayBanner(bannerView.get(), eng::AdPosition::TopLeft);
}
void AdsManager::hideBanner() {
  hideDisplayBanner(bannerView.get());
}
void AdsManager::showBanner_Medium() {
  showDisplayBanner(bannerViewMedium.get(), eng::AdPosition::BottomLeft);
}
void AdsManager::showBanner_Medium_TopRight() {
  showDisplayBanner(bannerViewMedium.get(), eng::AdPosition::TopRight);
}
void AdsManager::hideBanner_Medium() {
  hideDisplayBanner(bannerViewMedium.get());
}

// ---- video network

void AdsManager::InitializeVideoAds() {
  if (lowMemory()) return;
  // awake() fills an empty VideoGameID from the settings, so this has to run after it.
  if (auto* v = video()) contained([&] { v->initialize(VideoGameID, Test_Ads, false, nullptr); });
}

void AdsManager::ShowVideoAd() {
  showVideo(kVideoInterstitialPlacement, &AdsManager::AdCallbackhandler_videoAds, "ad not ready");
}

void AdsManager::showVideo(const char* placement, void (AdsManager::*handler)(eng::VideoShowResult),
                           const char* notReadyLine) {
  if (lowMemory()) return;
  auto* v = video();
  contained([&] {
    // A missing network takes the same branch as a placement that is not ready.
    if (v && v->isReady(placement)) {
      v->show(placement, once(this, handler));
    } else {
      // The handler is not called in this case, so after a rewarded request isRewardedFinished
      // still holds the outcome of an earlier video.
      eng::Log::info(notReadyLine);
    }
  });
}

// Finished and Skipped both bring the mediation banner and rectangle back, while Failed leaves
// them as they are. Despite the log line, no coins are paid for this placement.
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

// There is no memory check here, unlike in showVideo: on a small device InitializeVideoAds never
// starts the network, and the query goes to that unstarted network.
bool AdsManager::IsCheckVideoRewardedReady() const {
  bool ready = false;
  if (auto* v = video()) contained([&] { ready = v->isReady(kVideoRewardedPlacement); });
  return ready;
}

void AdsManager::ShowVideoAd_Rewarded() {
  showVideo(kVideoRewardedPlacement, &AdsManager::AdCallbackhandlerRewarded,
            "hello it's bad ad unit");
}

void AdsManager::AdCallbackhandlerRewarded(eng::VideoShowResult result) {
  switch (result) {
    case eng::VideoShowResult::Finished:
      eng::Log::info("Ad Finished. Rewarding player...");
      isRewardedFinished = true;
      // The coins are paid before the network is touched again, so an exception from the next load
      // is logged and cannot cost the player the reward.
      game::addCoins(engine().prefs(), kRewardedVideoCoins);
      if (auto* v = video()) contained([&] { v->load(kVideoRewardedPlacement, nullptr); });
      return;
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
