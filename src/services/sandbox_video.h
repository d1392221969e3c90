/// The sandbox video network: initialisation with a game id and test mode, then named placements
/// with a ready test, show with a result, and load and show with listener callbacks. Initialised
/// without per-placement loading it loads every placement it knows by itself, at start and after
/// each show of one. Results and callbacks run on the main thread from a later tick, and only to
/// listeners that still exist.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ad_networks.h"
#include "platform/sandbox_controls.h"
#include "services/sandbox_inventory.h"
#include "services/sandbox_overlay.h"

namespace eng {
class Engine;
}

namespace eng::sandbox {

class SandboxVideo final : public VideoNetwork {
 public:
  SandboxVideo(Engine& engine, AdOverlay& overlay, SandboxAdBehaviour behaviour);

  void initialize(const std::string& gameId, bool testMode, bool perPlacementLoad,
                  VideoInitListener* listener) override;
  bool isReady(const std::string& placement) const override;
  void show(const std::string& placement, std::function<void(VideoShowResult)> onResult) override;
  void load(const std::string& placement, VideoAdListener* listener) override;
  void showWithListener(const std::string& placement, VideoAdListener* listener) override;

  Inventory& inventory() { return inventory_; }
  std::vector<PlacementStatus> placements() const;
  void tick(double now);

 private:
  enum class State { Idle, Loading, Ready, Failed, Showing };
  /// A listener with its watch; calls go nowhere once it has gone.
  struct Target {
    VideoAdListener* listener = nullptr;
    std::weak_ptr<const int> watch;
    VideoAdListener* get() const { return listener && !watch.expired() ? listener : nullptr; }
  };
  struct Placement {
    State state = State::Idle;
    std::string error;
    std::vector<Target> waiting;  ///< every listener of the load under way hears its answer
  };
  struct ShowCallbacks {
    std::function<void(VideoShowResult)> onResult;
    Target listener;
  };

  double now() const;
  void later(std::function<void()> job);
  void startLoad(const std::string& placement, const Target& listener);
  void startShow(const std::string& placement, const ShowCallbacks& callbacks);

  Engine& engine_;
  AdOverlay& overlay_;
  Inventory inventory_;
  Timeline timeline_;
  bool initialized_ = false;
  bool autoLoad_ = false;
  std::string gameId_;
  std::map<std::string, Placement> placements_;
};

}  // namespace eng::sandbox
