/*
 * Builds the sandbox's ad networks and core around one overlay and registers them with the engine
 * as parts of a single shared unit. Each frame the ticker component calls tick, which reads the
 * clock once and passes that time to the networks and then the overlay. The debug console's calls
 * are routed by network kind to the inventory concerned. Ownership lies with the engine's services
 * and whoever holds the returned pointer; the scene has only a weak reference.
 */
#include "services/sandbox_services.h"

#include "platform/component.h"
#include "platform/engine.h"
#include "platform/host/service_backends.h"
#include "platform/object.h"
#include "services/sandbox_display.h"
#include "services/sandbox_mediation.h"
#include "services/sandbox_overlay.h"
#include "services/sandbox_services_core.h"
#include "services/sandbox_video.h"

namespace eng::sandbox {
namespace {

// Ticks the unit from the update pass; lives on the overlay's root in the surviving scene.
class SandboxTicker final : public Component {
 public:
  explicit SandboxTicker(std::weak_ptr<SandboxServices> unit) : unit_(std::move(unit)) {}

 protected:
  void update() override {
    // The lock also keeps the unit alive until its tick returns, even if a callback drops the last
    // other reference.
    if (auto unit = unit_.lock()) unit->tick();
  }

 private:
  std::weak_ptr<SandboxServices> unit_;
};

}  // namespace

// Members are built in the order the class declares them, so the overlay exists before the
// networks that take a reference to it.
SandboxServices::SandboxServices(Engine& engine, const Settings& settings)
    : engine_(engine),
      overlay_(std::make_unique<AdOverlay>(engine)),
      mediation_(std::make_unique<SandboxMediation>(engine, *overlay_, settings.sandbox.mediation)),
      display_(std::make_unique<SandboxDisplay>(engine, *overlay_, settings.sandbox.display)),
      video_(std::make_unique<SandboxVideo>(engine, *overlay_, settings.sandbox.video)),
      core_(std::make_unique<SandboxServicesCore>(engine.config().dataDir, engine.mainThread(),
                                                  settings.sandbox.services)) {}

// The core goes first, which joins its worker thread before the networks are taken down. The
// overlay is left to member destruction and so goes last, after everything that draws on it.
SandboxServices::~SandboxServices() {
  core_.reset();
  video_.reset();
  display_.reset();
  mediation_.reset();
}

void SandboxServices::tick() {
  const double now = engine_.time().realtimeSinceStartup();
  // The networks tick before the overlay, so what a network queues during the overlay's tick waits
  // for the next frame.
  mediation_->tick(now);
  display_->tick(now);
  video_->tick(now);
  overlay_->tick(now);
}

Inventory& SandboxServices::inventory(AdNetworkKind network) const {
  switch (network) {
    case AdNetworkKind::Mediation:
      return mediation_->inventory();
    case AdNetworkKind::Display:
      return display_->inventory();
    // Video leaves the switch and shares the final return, which gives the function a result on
    // every path.
    case AdNetworkKind::Video:
      break;
  }
  return video_->inventory();
}

std::vector<PlacementStatus> SandboxServices::placements() const {
  std::vector<PlacementStatus> out = mediation_->placements();
  for (auto more : {display_->placements(), video_->placements()})
    out.insert(out.end(), more.begin(), more.end());
  return out;
}

SandboxAdBehaviour SandboxServices::behaviour(AdNetworkKind network) const {
  return inventory(network).behaviour();
}

// The video network reads its behaviour when a load or show starts, so one already under way keeps
// its old latency or length.
void SandboxServices::setBehaviour(AdNetworkKind network, const SandboxAdBehaviour& behaviour) {
  inventory(network).setBehaviour(behaviour);
}

void SandboxServices::failNextLoad(AdNetworkKind network) {
  inventory(network).failNextLoad();
}

void SandboxServices::deliverTestMessage() {
  PushMessage m;
  m.notification = PushMessage::Notification{"Test message", "Sent from the debug console",
                                             std::string("sandbox")};
  m.from = "/topics/debug-console";
  m.data = {{"source", "debug console"}};
  core_->sandboxMessaging().drop(m);
}

}  // namespace eng::sandbox

namespace eng {

void provideSandboxServices(Engine& engine, const Settings& settings) {
  sandbox::provideSandboxServices(engine, settings);
}

}  // namespace eng

namespace eng::sandbox {

std::shared_ptr<SandboxServices> provideSandboxServices(Engine& engine, const Settings& settings) {
  auto unit = std::make_shared<SandboxServices>(engine, settings);
  Services& s = engine.services();
  // Each pointer addresses one part but shares ownership of the whole unit, so a network in use
  // keeps the overlay and the other parts alive too.
  s.provide<MediationNetwork>(std::shared_ptr<MediationNetwork>(unit, &unit->mediation()));
  s.provide<DisplayNetwork>(std::shared_ptr<DisplayNetwork>(unit, &unit->display()));
  s.provide<VideoNetwork>(std::shared_ptr<VideoNetwork>(unit, &unit->video()));
  s.provide<ServicesCore>(std::shared_ptr<ServicesCore>(unit, &unit->core()));
  s.provide<SandboxControls>(std::static_pointer_cast<SandboxControls>(unit));
  // Without a root object no ticker is added, and the unit then moves only when its owner calls
  // tick.
  if (GameObject* root = unit->overlay().root()) root->addComponent<SandboxTicker>(unit);
  return unit;
}

}  // namespace eng::sandbox
