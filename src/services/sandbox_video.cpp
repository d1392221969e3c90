/*
 * Simulates a video ad network as a small state machine per placement: idle, loading, ready or
 * failed, showing, and idle again. Loads and shows change that state, while their answers are
 * queued on a timeline that tick drains. Each queued answer carries its listener's watch and
 * checks it just before the call. Load outcomes come from the inventory, and the overlay draws the
 * ad and reports clicks and the ending back.
 */
#include "services/sandbox_video.h"

#include <utility>

#include "platform/engine.h"
#include "services/ad_id_forms.h"

namespace eng::sandbox {

SandboxVideo::SandboxVideo(Engine& engine, AdOverlay& overlay, SandboxAdBehaviour behaviour)
    : engine_(engine), overlay_(overlay), inventory_(std::move(behaviour)) {}

// Jobs are queued on this clock, so the time passed to tick must come from the same one.
double SandboxVideo::now() const {
  return engine_.time().realtimeSinceStartup();
}

// Due at once but run by the timeline's tick, so a caller is not called back from inside its own
// request.
void SandboxVideo::later(std::function<void()> job) {
  timeline_.at(now(), std::move(job));
}

void SandboxVideo::tick(double t) {
  timeline_.tick(t);
}

// Every sandbox video is a test ad, so test mode changes nothing but what a real network bills.
void SandboxVideo::initialize(const std::string& gameId, bool, bool perPlacementLoad,
                              VideoInitListener* listener) {
  // The watch is taken now, while the listener is known to exist; the raw pointer is used later
  // only if the watch has not expired.
  std::weak_ptr<const int> watch = listener ? listener->watch() : std::weak_ptr<const int>();
  auto tell = [listener, watch](auto&& call) {
    if (listener && !watch.expired()) call(*listener);
  };
  // Leaves initialized_ untouched, so a later call with a well-formed id can still succeed.
  if (!idProblem(kVideoGameId, gameId).empty()) {
    later([tell] {
      tell([](VideoInitListener& l) {
        l.onInitializationFailed("InvalidArgument", "the game id is not 7 digits");
      });
    });
    return;
  }
  // A repeated call keeps the first game id and load mode.
  if (initialized_) return;
  initialized_ = true;
  gameId_ = gameId;
  autoLoad_ = !perPlacementLoad;
  later([tell] { tell([](VideoInitListener& l) { l.onInitializationComplete(); }); });
  if (autoLoad_)
    for (const std::string& placement : inventory_.behaviour().adUnits) startLoad(placement, {});
}

// Uses find rather than operator[], since merely asking must not add an entry that placements()
// would then list.
bool SandboxVideo::isReady(const std::string& placement) const {
  auto it = placements_.find(placement);
  return it != placements_.end() && it->second.state == State::Ready;
}

void SandboxVideo::load(const std::string& placement, VideoAdListener* listener) {
  startLoad(placement, {listener, listener ? listener->watch() : std::weak_ptr<const int>()});
}

void SandboxVideo::startLoad(const std::string& placement, const Target& listener) {
  Placement& p = placements_[placement];
  if (p.state == State::Ready) {
    later([placement, listener] {
      if (VideoAdListener* l = listener.get()) l->onVideoAdLoaded(placement);
    });
    return;
  }
  if (p.state == State::Showing) return;
  // Joins the list before the Loading test, so two load calls within one latency cost one decision
  // and both listeners hear the answer.
  if (listener.listener) p.waiting.push_back(listener);
  if (p.state == State::Loading) return;
  p.state = State::Loading;
  // The outcome is settled now and delivered after the latency. Before initialisation the answer
  // is NotInitialized, with no delay.
  const std::optional<AdError> error =
      initialized_ ? inventory_.decideLoad(placement) : std::optional(AdError::NotInitialized);
  const double latency = initialized_ ? inventory_.behaviour().loadLatencySeconds : 0.0;
  timeline_.at(now() + latency, [this, placement, error] {
    Placement& q = placements_[placement];
    if (q.state != State::Loading) return;
    q.state = error ? State::Failed : State::Ready;
    q.error = error ? adErrorText(*error) : std::string();
    // Emptying the list first lets a listener call load again from its callback without disturbing
    // this loop.
    for (const Target& t : std::exchange(q.waiting, {})) {
      VideoAdListener* l = t.get();
      if (!l) continue;
      if (!error)
        l->onVideoAdLoaded(placement);
      else
        l->onVideoAdFailedToLoad(placement, std::string(adErrorInfo(*error).name),
                                 "the placement did not load");
    }
  });
}

void SandboxVideo::show(const std::string& placement,
                        std::function<void(VideoShowResult)> onResult) {
  startShow(placement, {std::move(onResult), {}});
}

void SandboxVideo::showWithListener(const std::string& placement, VideoAdListener* listener) {
  startShow(placement,
            {nullptr, {listener, listener ? listener->watch() : std::weak_ptr<const int>()}});
}

void SandboxVideo::startShow(const std::string& placement, const ShowCallbacks& callbacks) {
  // Reports through whichever callback was given and leaves the placement's state alone, so one
  // refused because another ad is showing stays ready.
  auto fail = [this, placement, callbacks](AdError why, const char* message) {
    later([placement, callbacks, why, message] {
      if (callbacks.onResult) callbacks.onResult(VideoShowResult::Failed);
      if (VideoAdListener* l = callbacks.listener.get())
        l->onVideoAdShowFailure(placement, std::string(adErrorInfo(why).name), message);
    });
  };
  if (!initialized_) return fail(AdError::NotInitialized, "the network is not initialised");
  if (!isReady(placement)) return fail(AdError::NotReady, "the placement is not ready");
  const SandboxAdBehaviour& b = inventory_.behaviour();
  AdOverlay::FullScreenAd ad;
  ad.label = {"Video", placement, "game " + gameId_};
  ad.kind = AdOverlay::Kind::Video;
  ad.seconds = b.showSeconds;
  ad.skippable = b.skippable;
  ad.onClick = [this, placement, callbacks] {
    later([placement, callbacks] {
      if (VideoAdListener* l = callbacks.listener.get()) l->onVideoAdShowClick(placement);
    });
  };
  ad.onEnding = [this, placement, callbacks](AdOverlay::Ending ending) {
    // Must come before startLoad below, which ignores a placement that is still Showing. The ad is
    // used up, so showing again needs a fresh load.
    placements_[placement].state = State::Idle;
    const bool completed = ending == AdOverlay::Ending::Completed;
    later([placement, callbacks, completed] {
      // Any ending other than Completed counts as skipped.
      if (callbacks.onResult)
        callbacks.onResult(completed ? VideoShowResult::Finished : VideoShowResult::Skipped);
      if (VideoAdListener* l = callbacks.listener.get())
        l->onVideoAdShowComplete(
            placement, completed ? VideoCompletionState::Completed : VideoCompletionState::Skipped);
    });
    if (autoLoad_) startLoad(placement, {});
  };
  if (!overlay_.showFullScreen(std::move(ad), now()))
    return fail(AdError::AlreadyShowing, "another ad is showing");
  // Set only once the overlay has accepted the ad; a refusal returns above.
  placements_[placement].state = State::Showing;
  later([placement, callbacks] {
    if (VideoAdListener* l = callbacks.listener.get()) l->onVideoAdShowStart(placement);
  });
}

std::vector<PlacementStatus> SandboxVideo::placements() const {
  std::vector<PlacementStatus> out;
  for (auto& [name, p] : placements_) {
    // Indexed by the State value, so the order must match the enum: Loading is 1 and gives
    // "loading". A failed placement has its error text appended.
    static constexpr const char* kStates[] = {"idle", "loading", "ready", "failed", "showing"};
    std::string state = kStates[static_cast<int>(p.state)];
    if (p.state == State::Failed) state += ": " + p.error;
    out.push_back({AdNetworkKind::Video, "placement", name, state});
  }
  return out;
}

}  // namespace eng::sandbox
