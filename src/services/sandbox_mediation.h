/// The sandbox mediation network: banners and medium rectangles by ad unit id, shown and hidden at
/// the position they were created for, and interstitials and rewarded ads by id with load, ready
/// test and show. Its events run on the main thread, from the tick after the call that caused
/// them, and only to a listener that still exists. Loads before initialize() fail NotInitialized.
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

class SandboxMediation final : public MediationNetwork {
 public:
  SandboxMediation(Engine& engine, AdOverlay& overlay, SandboxAdBehaviour behaviour);

  void setListener(MediationListener* listener) override;
  void setTestDeviceAdvertisingIds(std::vector<std::string> ids) override;
  void setSdkKey(std::string key) override;
  void setUserId(std::string userId) override;
  void initialize() override;

  void createBanner(const std::string& adUnitId, AdPosition position) override;
  void showBanner(const std::string& adUnitId) override;
  void hideBanner(const std::string& adUnitId) override;
  void createMRec(const std::string& adUnitId, AdPosition position) override;
  void showMRec(const std::string& adUnitId) override;
  void hideMRec(const std::string& adUnitId) override;

  void loadInterstitial(const std::string& adUnitId) override;
  bool isInterstitialReady(const std::string& adUnitId) const override;
  void showInterstitial(const std::string& adUnitId) override;
  void loadRewarded(const std::string& adUnitId) override;
  bool isRewardedReady(const std::string& adUnitId) const override;
  void showRewarded(const std::string& adUnitId) override;

  /// A banner that did not fill asks again after this long.
  static constexpr double kBannerRetrySeconds = 30.0;

  Inventory& inventory() { return inventory_; }
  std::vector<PlacementStatus> placements() const;
  void tick(double now);

 private:
  enum class State { Idle, Loading, Ready, Failed, Showing };
  struct FullScreenUnit {
    State state = State::Idle;
    std::string error;
  };
  struct BannerUnit {
    AdOverlay::ViewId view = 0;
    bool loaded = false, loading = false, wanted = false;
    std::string error;
  };
  using Units = std::map<std::string, FullScreenUnit>;
  using Banners = std::map<std::string, BannerUnit>;

  double now() const;
  /// Runs `event` with the listener at the next tick, if there still is one then.
  void emit(std::function<void(MediationListener&)> event);
  void createView(Banners& banners, const std::string& adUnitId, AdPosition position,
                  bool mediumRectangle);
  void loadView(Banners& banners, const std::string& adUnitId);
  void setWanted(Banners& banners, const std::string& adUnitId, bool wanted, const char* call);
  void load(Units& units, const std::string& adUnitId, bool rewarded);
  void show(Units& units, const std::string& adUnitId, bool rewarded);

  Engine& engine_;
  AdOverlay& overlay_;
  Inventory inventory_;
  Timeline timeline_;
  MediationListener* listener_ = nullptr;
  std::weak_ptr<const int> listenerWatch_;
  bool initialized_ = false;
  bool sdkKeySet_ = false;
  Banners banners_, mrecs_;
  Units interstitials_, rewarded_;
};

}  // namespace eng::sandbox
