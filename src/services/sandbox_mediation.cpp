/*
 * Simulates an ad network by joining three parts: the inventory decides each load, the timeline
 * holds the answer until its time, and the overlay puts views and full-screen ads on the screen.
 * Units live in maps by ad unit id, one map per format, and the shared helpers take the map they
 * work on as a parameter. Load and show calls do not reach the listener directly; they queue jobs
 * that tick() runs. initialize() needs a non-empty key from setSdkKey() first, and it starts the
 * loads of views created before it.
 */
#include "services/sandbox_mediation.h"

#include "platform/engine.h"
#include "platform/log.h"

namespace eng::sandbox {
SandboxMediation::SandboxMediation(Engine& engine, AdOverlay& overlay, SandboxAdBehaviour behaviour)
    : engine_(engine), overlay_(overlay), inventory_(std::move(behaviour)) {}

double SandboxMediation::now() const {
  return engine_.time().realtimeSinceStartup();
}

void SandboxMediation::setListener(MediationListener* listener) {
  listener_ = listener;
  // The watch tells whether the listener still exists without owning it. A null listener leaves an
  // empty watch, which counts as expired.
  listenerWatch_ = listener ? listener->watch() : std::weak_ptr<const int>();
}

// Every sandbox ad is a test ad, so the test devices and the user id change nothing here.
void SandboxMediation::setTestDeviceAdvertisingIds(std::vector<std::string>) {}
void SandboxMediation::setUserId(std::string) {}

void SandboxMediation::setSdkKey(std::string key) {
  sdkKeySet_ = !key.empty();
}

void SandboxMediation::initialize() {
  // Once it has succeeded, a repeated call does nothing, so onSdkInitialized is queued once. A
  // call without a key leaves the flag unset and can be repeated after setSdkKey().
  if (initialized_) return;
  if (!sdkKeySet_) {
    Log::error("SANDBOX: mediation: initialize() without an SDK key; nothing will load");
    return;
  }
  initialized_ = true;
  emit([](MediationListener& l) { l.onSdkInitialized(); });
  for (Banners* banners : {&banners_, &mrecs_})
    for (auto& [id, unit] : *banners) loadView(*banners, id);
}

void SandboxMediation::emit(std::function<void(MediationListener&)> event) {
  // The listener is looked up when the job runs, not when the event is queued: one set in between
  // gets the event, and one destroyed in between is skipped.
  timeline_.at(now(), [this, event = std::move(event)] {
    if (listener_ && !listenerWatch_.expired()) event(*listener_);
  });
}

void SandboxMediation::tick(double t) {
  timeline_.tick(t);
}

// ---- banners and medium rectangles

void SandboxMediation::createBanner(const std::string& adUnitId, AdPosition position) {
  createView(banners_, adUnitId, position, false);
}
void SandboxMediation::createMRec(const std::string& adUnitId, AdPosition position) {
  createView(mrecs_, adUnitId, position, true);
}
void SandboxMediation::showBanner(const std::string& adUnitId) {
  setWanted(banners_, adUnitId, true, "showBanner");
}
void SandboxMediation::hideBanner(const std::string& adUnitId) {
  setWanted(banners_, adUnitId, false, "hideBanner");
}
void SandboxMediation::showMRec(const std::string& adUnitId) {
  setWanted(mrecs_, adUnitId, true, "showMRec");
}
void SandboxMediation::hideMRec(const std::string& adUnitId) {
  setWanted(mrecs_, adUnitId, false, "hideMRec");
}

// A new view is neither wanted nor loaded. It appears once it has been asked for and a load has
// filled, in either order.
void SandboxMediation::createView(Banners& banners, const std::string& adUnitId,
                                  AdPosition position, bool mediumRectangle) {
  if (banners.count(adUnitId)) return;  // one view per id, as the network keeps them
  BannerUnit& unit = banners[adUnitId];
  unit.view = overlay_.addView(
      {"Mediation", mediumRectangle ? "medium rectangle" : "banner", "ad unit " + adUnitId},
      mediumRectangle ? AdOverlay::Shape::MediumRectangle : AdOverlay::Shape::Banner, position);
  if (initialized_) loadView(banners, adUnitId);
}

void SandboxMediation::loadView(Banners& banners, const std::string& adUnitId) {
  BannerUnit& unit = banners[adUnitId];
  if (unit.loading || unit.loaded) return;
  unit.loading = true;
  // The verdict is taken now and carried into the job, so the order of the calls, not of the
  // answers, decides which draw a load gets.
  const std::optional<AdError> error = inventory_.decideLoad(adUnitId);
  timeline_.at(now() + inventory_.behaviour().loadLatencySeconds,
               [this, &banners, adUnitId, error] {
                 // The job finds the unit by id instead of holding a reference to it across the
                 // delay; if the entry is gone, the job ends.
                 auto it = banners.find(adUnitId);
                 if (it == banners.end()) return;
                 BannerUnit& u = it->second;
                 u.loading = false;
                 if (!error) {
                   u.loaded = true;
                   u.error.clear();
                   // A show or hide call made while the load was pending takes effect here.
                   overlay_.setVisible(u.view, u.wanted);
                   return;
                 }
                 u.error = adErrorText(*error);
                 // A banner keeps asking, as such views refresh themselves; an id it can never fill
                 // does not.
                 if (*error != AdError::UnknownAdUnit && *error != AdError::InvalidRequest)
                   timeline_.at(now() + kBannerRetrySeconds, [this, &banners, adUnitId] {
                     // loadView() uses operator[], which would create an empty unit for an id that
                     // is not in the map.
                     if (banners.count(adUnitId)) loadView(banners, adUnitId);
                   });
               });
}

void SandboxMediation::setWanted(Banners& banners, const std::string& adUnitId, bool wanted,
                                 const char* call) {
  auto it = banners.find(adUnitId);
  if (it == banners.end()) {
    // As the SDKs do, a call for a view never created is ignored with a note. The id itself
    // stays out of the log, as every id does.
    Log::info(std::string("SANDBOX: mediation: ") + call +
              " ignored: no view was created for this ad unit id");
    return;
  }
  // The wish is kept even when nothing has loaded yet; the view stays hidden until loadView() gets
  // a fill and applies it.
  it->second.wanted = wanted;
  overlay_.setVisible(it->second.view, wanted && it->second.loaded);
}

// ---- interstitials and rewarded ads

void SandboxMediation::loadInterstitial(const std::string& adUnitId) {
  load(interstitials_, adUnitId, false);
}
void SandboxMediation::loadRewarded(const std::string& adUnitId) {
  load(rewarded_, adUnitId, true);
}
bool SandboxMediation::isInterstitialReady(const std::string& adUnitId) const {
  auto it = interstitials_.find(adUnitId);
  return it != interstitials_.end() && it->second.state == State::Ready;
}
bool SandboxMediation::isRewardedReady(const std::string& adUnitId) const {
  auto it = rewarded_.find(adUnitId);
  return it != rewarded_.end() && it->second.state == State::Ready;
}
void SandboxMediation::showInterstitial(const std::string& adUnitId) {
  show(interstitials_, adUnitId, false);
}
void SandboxMediation::showRewarded(const std::string& adUnitId) {
  show(rewarded_, adUnitId, true);
}

void SandboxMediation::load(Units& units, const std::string& adUnitId, bool rewarded) {
  // This registers the id on its first load, so placements() lists it even if the load fails.
  FullScreenUnit& unit = units[adUnitId];
  // A load while one is under way, ready or showing changes nothing, as with the real SDKs.
  if (unit.state == State::Loading || unit.state == State::Ready || unit.state == State::Showing)
    return;
  unit.state = State::Loading;
  // Before initialize() the inventory is not asked, so neither the random sequence nor a pending
  // forced failure is used up. The latency is then 0, and the NotInitialized answer is due at the
  // next tick.
  const std::optional<AdError> error =
      initialized_ ? inventory_.decideLoad(adUnitId) : std::optional(AdError::NotInitialized);
  const double latency = initialized_ ? inventory_.behaviour().loadLatencySeconds : 0.0;
  timeline_.at(now() + latency, [this, &units, adUnitId, error, rewarded] {
    FullScreenUnit& u = units[adUnitId];
    if (u.state != State::Loading) return;
    // State and error are set before the listener is tested, so the ready tests and placements()
    // work without a listener, and a loaded handler can show the ad at once.
    u.state = error ? State::Failed : State::Ready;
    u.error = error ? adErrorText(*error) : std::string();
    if (!listener_ || listenerWatch_.expired()) return;
    if (!error)
      rewarded ? listener_->onRewardedLoaded(adUnitId) : listener_->onInterstitialLoaded(adUnitId);
    else
      rewarded ? listener_->onRewardedLoadFailed(adUnitId, u.error)
               : listener_->onInterstitialLoadFailed(adUnitId, u.error);
  });
}

// Shows a unit that is Ready and hands the overlay callbacks that turn clicks and the ending into
// queued events. Failures are queued too, so the caller learns of them through the listener and
// not from this call.
void SandboxMediation::show(Units& units, const std::string& adUnitId, bool rewarded) {
  auto failed = [&](AdError why) {
    emit([adUnitId, rewarded, text = adErrorText(why)](MediationListener& l) {
      rewarded ? l.onRewardedDisplayFailed(adUnitId, text)
               : l.onInterstitialDisplayFailed(adUnitId, text);
    });
  };
  auto it = units.find(adUnitId);
  if (it == units.end() || it->second.state != State::Ready) return failed(AdError::NotReady);
  const SandboxAdBehaviour& b = inventory_.behaviour();
  AdOverlay::FullScreenAd ad;
  ad.label = {"Mediation", rewarded ? "rewarded" : "interstitial", "ad unit " + adUnitId};
  ad.kind = rewarded ? AdOverlay::Kind::Video : AdOverlay::Kind::Interstitial;
  ad.seconds = b.showSeconds;
  ad.onClick = [this, adUnitId, rewarded] {
    emit([adUnitId, rewarded](MediationListener& l) {
      rewarded ? l.onRewardedClicked(adUnitId) : l.onInterstitialClicked(adUnitId);
    });
  };
  // Amount and label are copied when the ad is shown, so a settings change while it is up does not
  // alter its reward.
  ad.onEnding = [this, &units, adUnitId, rewarded, amount = b.rewardAmount,
                 label = b.rewardLabel](AdOverlay::Ending ending) {
    // The unit is Idle before the hidden event goes out, so a handler of that event can load the
    // same id again; load() ignores a unit that is still Showing.
    units[adUnitId].state = State::Idle;
    emit([adUnitId, rewarded, amount, label, ending](MediationListener& l) {
      // The reward comes before the hidden event and only for a completed ad; a skipped one gets
      // the hidden event alone.
      if (rewarded && ending == AdOverlay::Ending::Completed)
        l.onRewardReceived(adUnitId, amount, label);
      rewarded ? l.onRewardedHidden(adUnitId) : l.onInterstitialHidden(adUnitId);
    });
  };
  // The unit is still Ready here, so a refused show keeps the loaded ad for another try.
  if (!overlay_.showFullScreen(std::move(ad), now())) return failed(AdError::AlreadyShowing);
  it->second.state = State::Showing;
  emit([adUnitId, rewarded](MediationListener& l) {
    if (!rewarded) return l.onInterstitialDisplayed(adUnitId);
    l.onRewardedDisplayed(adUnitId);
    l.onRewardedRevenuePaid(adUnitId);
  });
}

std::vector<PlacementStatus> SandboxMediation::placements() const {
  std::vector<PlacementStatus> out;
  for (auto [banners, kind] :
       {std::pair{&banners_, "banner"}, std::pair{&mrecs_, "medium rectangle"}})
    for (auto& [id, u] : *banners) {
      // The order of the tests matters: a view that retries after a failure still holds its old
      // error but reads "loading".
      std::string state = u.loading          ? "loading"
                          : u.loaded         ? (u.wanted ? "ready, shown" : "ready, hidden")
                          : !u.error.empty() ? "failed: " + u.error
                                             : "waiting for initialize";
      out.push_back({AdNetworkKind::Mediation, kind, id, state});
    }
  for (auto [units, kind] :
       {std::pair{&interstitials_, "interstitial"}, std::pair{&rewarded_, "rewarded"}})
    for (auto& [id, u] : *units) {
      // Indexed by the value of State, so the names must follow the order of that enum: Failed is
      // 3 and gives "failed".
      static constexpr const char* kStates[] = {"idle", "loading", "ready", "failed", "showing"};
      std::string state = kStates[static_cast<int>(u.state)];
      if (u.state == State::Failed) state += ": " + u.error;
      out.push_back({AdNetworkKind::Mediation, kind, id, state});
    }
  return out;
}

}  // namespace eng::sandbox
