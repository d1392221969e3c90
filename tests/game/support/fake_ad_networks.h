/// Ad networks for game tests that record every call and report ready whatever the test says.
/// Show results are delivered when the test calls finishVideo().
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/ad_networks.h"

namespace test {

// Calls that concern an ad unit are appended to one list in the order they arrive, so a test can
// check their sequence as well as their presence. The setters store their value in a field
// instead. Nothing is loaded or shown, and no event follows by itself: a test raises it through
// `listener`.
class RecordingMediation final : public eng::MediationNetwork {
 public:
  std::vector<std::string> calls;  ///< "showBanner <id>", "showInterstitial <id>", ...
  // One flag answers for every id, and loading an ad does not set it.
  bool interstitialReady = false;
  bool rewardedReady = false;
  eng::MediationListener* listener = nullptr;  ///< tests raise the network's events through it
  std::vector<std::string> testDevices;
  std::string sdkKey, userId;

  void setListener(eng::MediationListener* l) override { listener = l; }
  void setTestDeviceAdvertisingIds(std::vector<std::string> ids) override { testDevices = ids; }
  void setSdkKey(std::string key) override { sdkKey = key; }
  void setUserId(std::string id) override { userId = id; }
  void initialize() override { calls.push_back("initialize"); }
  void createBanner(const std::string& id, eng::AdPosition) override { rec("createBanner", id); }
  void showBanner(const std::string& id) override { rec("showBanner", id); }
  void hideBanner(const std::string& id) override { rec("hideBanner", id); }
  void createMRec(const std::string& id, eng::AdPosition) override { rec("createMRec", id); }
  void showMRec(const std::string& id) override { rec("showMRec", id); }
  void hideMRec(const std::string& id) override { rec("hideMRec", id); }
  void loadInterstitial(const std::string& id) override { rec("loadInterstitial", id); }
  bool isInterstitialReady(const std::string&) const override { return interstitialReady; }
  void showInterstitial(const std::string& id) override { rec("showInterstitial", id); }
  void loadRewarded(const std::string& id) override { rec("loadRewarded", id); }
  bool isRewardedReady(const std::string&) const override { return rewardedReady; }
  void showRewarded(const std::string& id) override { rec("showRewarded", id); }

  int count(const std::string& call) const;

 private:
  // Joins the call and the id with one space, for example "showBanner first-banner"; tests compare
  // against exactly this form. The position given to the create calls is not recorded.
  void rec(const char* what, const std::string& id) {
    calls.push_back(std::string(what) + " " + id);
  }
};

// Readiness comes from the test alone: load() notes the placement but does not add it to `ready`.
class RecordingVideo final : public eng::VideoNetwork {
 public:
  std::set<std::string> ready;
  std::vector<std::string> shows, loads;
  std::vector<std::string> initializations;  ///< "<game id> test|live"
  bool throwOnShow = false;

  // The listener is not called, so code under test receives no word that initialization ended.
  void initialize(const std::string& gameId, bool testMode, bool,
                  eng::VideoInitListener*) override {
    initializations.push_back(gameId + (testMode ? " test" : " live"));
  }
  bool isReady(const std::string& placement) const override { return ready.count(placement) > 0; }
  void show(const std::string& placement,
            std::function<void(eng::VideoShowResult)> onResult) override;
  void load(const std::string& placement, eng::VideoAdListener*) override {
    loads.push_back(placement);
  }
  // Adds to the list of shows and drops the listener, so a show started this way reports neither a
  // start nor an end.
  void showWithListener(const std::string& placement, eng::VideoAdListener*) override {
    shows.push_back(placement);
  }
  /// Ends the last show with `result`.
  void finishVideo(eng::VideoShowResult result);
  /// A faulty network: reports the end of the last show twice.
  void finishVideoTwice(eng::VideoShowResult result);

 private:
  std::function<void(eng::VideoShowResult)> pending_;
};

class RecordingDisplay final : public eng::DisplayNetwork {
 public:
  bool loadSucceeds = true;
  int created = 0, shown = 0;
  std::vector<std::string> ids;
  std::function<void()> lastOnClosed;

  // The callback is dropped without being run, so nothing that waits for it will happen.
  void initialize(std::function<void()>) override {}
  std::unique_ptr<eng::DisplayInterstitial> createInterstitial(const std::string& id) override;
  std::unique_ptr<eng::DisplayBannerView> createBanner(const std::string&, eng::BannerSize,
                                                       eng::AdPosition) override {
    // Banners are not imitated here; the caller gets a null view.
    return nullptr;
  }
};

}  // namespace test
