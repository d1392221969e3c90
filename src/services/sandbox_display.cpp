/*
 * Simulates a display ad network with interstitials and banners drawn by an AdOverlay.
 * SandboxDisplay owns the Shared state; the ad objects it creates hold that state weakly and own
 * their Unit, while Shared lists the units weakly for the status report. Either side can therefore
 * go first, and each callback locks its weak pointers before acting. A load is decided at once,
 * but its answer goes through the timeline, which tick advances.
 */
#include "services/sandbox_display.h"

#include "platform/engine.h"

namespace eng::sandbox {

namespace {

// A load runs from Idle to Loading and then to Loaded or Failed; Failed and Shown units can load
// again. Showing and Shown are reached by interstitials only, since a banner stays Loaded while
// visible.
enum class State { Idle, Loading, Loaded, Failed, Showing, Shown };
// Indexed by the numeric value of State, so both lists must keep the same order and length.
constexpr const char* kStateNames[] = {"idle", "loading", "ready", "failed", "showing", "shown"};

// One interstitial or banner view, as the network's status list sees it.
struct Unit {
  Unit(std::string id, const char* kind) : adUnitId(std::move(id)), placement(kind) {}
  std::string adUnitId;
  // Not owned, so it must point to text that outlives the unit; the callers pass string literals.
  const char* placement;
  State state = State::Idle;
  std::string error;
  bool wanted = false;  // banner views: shown by the caller
  AdOverlay::ViewId view = 0;
};

}  // namespace

// Held strongly for long only by SandboxDisplay. Closures kept in its own timeline must not own
// it, or it would keep itself alive. The engine and the overlay are plain references and must
// outlive it.
struct SandboxDisplay::Shared {
  Shared(Engine& e, AdOverlay& o, SandboxAdBehaviour b)
      : engine(e), overlay(o), inventory(std::move(b)) {}
  Engine& engine;
  AdOverlay& overlay;
  Inventory inventory;
  Timeline timeline;
  bool initialized = false;
  std::vector<std::weak_ptr<Unit>> units;

  double now() const { return engine.time().realtimeSinceStartup(); }

  // Decides now, answers after the latency; `then` runs with the unit if its object still lives.
  void load(const std::shared_ptr<Unit>& unit, std::function<void(Unit&)> then) {
    // A repeated call while loading does not queue a second answer, and a loaded ad is not
    // replaced.
    if (unit->state == State::Loading || unit->state == State::Loaded) return;
    unit->state = State::Loading;
    // Fixed at the time of the call: initializing or changing the inventory during the latency
    // does not alter this answer.
    const std::optional<AdError> error =
        initialized ? inventory.decideLoad(unit->adUnitId) : std::optional(AdError::NotInitialized);
    std::weak_ptr<Unit> watch = unit;
    // Before initialization the error is due at once, without the latency.
    timeline.at(now() + (initialized ? inventory.behaviour().loadLatencySeconds : 0.0),
                [watch, error, then = std::move(then)] {
                  std::shared_ptr<Unit> u = watch.lock();
                  if (!u || u->state != State::Loading) return;
                  u->state = error ? State::Failed : State::Loaded;
                  u->error = error ? adErrorText(*error) : std::string();
                  if (then) then(*u);
                });
  }
};

namespace {

using Shared = SandboxDisplay::Shared;

class Interstitial final : public DisplayInterstitial {
 public:
  Interstitial(std::weak_ptr<Shared> network, std::shared_ptr<Unit> unit)
      : network_(std::move(network)), unit_(std::move(unit)) {}

  void load() override {
    if (auto n = network_.lock()) n->load(unit_, nullptr);
  }
  bool isLoaded() const override { return unit_->state == State::Loaded; }
  void show() override {
    std::shared_ptr<Shared> n = network_.lock();
    if (!n || unit_->state != State::Loaded) return;
    AdOverlay::FullScreenAd ad;
    ad.label = {"Display", "interstitial", "ad unit " + unit_->adUnitId};
    ad.seconds = n->inventory.behaviour().showSeconds;
    std::weak_ptr<Unit> watch = unit_;
    // Points at the holder of the callback, not at a copy, so a setOnClosed made while the ad
    // shows still takes effect.
    std::weak_ptr<std::function<void()>> closed = onClosed_;
    ad.onEnding = [n = network_, watch, closed](AdOverlay::Ending) {
      std::shared_ptr<Unit> u = watch.lock();
      std::shared_ptr<Shared> network = n.lock();
      if (!u || !network) return;  // the object or the network went while the ad showed
      u->state = State::Shown;
      // Goes through the timeline so that the caller's code does not run inside the overlay's own
      // callback. The object may be gone by then, hence the second check.
      network->timeline.at(network->now(), [watch, closed] {
        // The locked pointer keeps the function alive while it runs, even if the callback destroys
        // this interstitial.
        auto f = closed.lock();
        if (!watch.expired() && f && *f) (*f)();
      });
    };
    // If the overlay declines, the unit stays Loaded and show can be tried again.
    if (n->overlay.showFullScreen(std::move(ad), n->now())) unit_->state = State::Showing;
  }
  void setOnClosed(std::function<void()> onClosed) override { *onClosed_ = std::move(onClosed); }

 private:
  std::weak_ptr<Shared> network_;
  std::shared_ptr<Unit> unit_;
  std::shared_ptr<std::function<void()>> onClosed_ = std::make_shared<std::function<void()>>();
};

// A banner is visible only when it is both wanted and loaded. A show during loading is remembered
// in the unit, and the load's answer then makes the view visible; a failed load keeps it hidden.
class BannerView final : public DisplayBannerView {
 public:
  BannerView(std::weak_ptr<Shared> network, std::shared_ptr<Unit> unit)
      : network_(std::move(network)), unit_(std::move(unit)) {}
  ~BannerView() override {
    if (auto n = network_.lock()) n->overlay.remove(unit_->view);
  }

  void load() override {
    std::shared_ptr<Shared> n = network_.lock();
    if (!n) return;
    // A weak copy, because the closure is stored in the timeline inside Shared and a strong one
    // would form a cycle.
    std::weak_ptr<Shared> network = network_;
    n->load(unit_, [network](Unit& u) {
      if (auto live = network.lock())
        live->overlay.setVisible(u.view, u.wanted && u.state == State::Loaded);
    });
  }
  void show() override { setWanted(true); }
  void hide() override { setWanted(false); }
  void setPosition(AdPosition position) override {
    if (auto n = network_.lock()) n->overlay.move(unit_->view, position);
  }

 private:
  void setWanted(bool wanted) {
    unit_->wanted = wanted;
    if (auto n = network_.lock())
      n->overlay.setVisible(unit_->view, wanted && unit_->state == State::Loaded);
  }

  std::weak_ptr<Shared> network_;
  std::shared_ptr<Unit> unit_;
};

}  // namespace

SandboxDisplay::SandboxDisplay(Engine& engine, AdOverlay& overlay, SandboxAdBehaviour behaviour)
    : shared_(std::make_shared<Shared>(engine, overlay, std::move(behaviour))) {}

// Releases Shared; ad objects that live longer fail to lock it, and their load and show calls then
// reach no overlay.
SandboxDisplay::~SandboxDisplay() = default;

void SandboxDisplay::initialize(std::function<void()> onDone) {
  // Takes effect at once, so a load right after this call is already decided by the inventory;
  // only onDone goes through the timeline.
  shared_->initialized = true;
  if (onDone) shared_->timeline.at(shared_->now(), std::move(onDone));
}

std::unique_ptr<DisplayInterstitial> SandboxDisplay::createInterstitial(
    const std::string& adUnitId) {
  auto unit = std::make_shared<Unit>(adUnitId, "interstitial");
  shared_->units.push_back(unit);
  return std::make_unique<Interstitial>(shared_, std::move(unit));
}

std::unique_ptr<DisplayBannerView> SandboxDisplay::createBanner(const std::string& adUnitId,
                                                                BannerSize size,
                                                                AdPosition position) {
  const bool medium = size == BannerSize::MediumRectangle;
  auto unit = std::make_shared<Unit>(adUnitId, medium ? "medium rectangle" : "banner");
  // The view belongs to the unit from here on, and the destructor of BannerView removes it.
  unit->view = shared_->overlay.addView(
      {"Display", unit->placement, "ad unit " + adUnitId},
      medium ? AdOverlay::Shape::MediumRectangle : AdOverlay::Shape::Banner, position);
  shared_->units.push_back(unit);
  return std::make_unique<BannerView>(shared_, std::move(unit));
}

// The reference points into Shared and is valid only while this SandboxDisplay exists.
Inventory& SandboxDisplay::inventory() {
  return shared_->inventory;
}

void SandboxDisplay::tick(double now) {
  std::erase_if(shared_->units, [](const std::weak_ptr<Unit>& u) { return u.expired(); });
  shared_->timeline.tick(now);
}

std::vector<PlacementStatus> SandboxDisplay::placements() const {
  std::vector<PlacementStatus> out;
  for (const auto& weak : shared_->units) {
    std::shared_ptr<Unit> u = weak.lock();
    // Units can expire between ticks, before the list is pruned.
    if (!u) continue;
    std::string state = kStateNames[static_cast<int>(u->state)];
    if (u->state == State::Failed) state += ": " + u->error;
    out.push_back({AdNetworkKind::Display, u->placement, u->adUnitId, state});
  }
  return out;
}

}  // namespace eng::sandbox
