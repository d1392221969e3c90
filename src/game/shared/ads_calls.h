/// The advertising operations that the scene controllers call, so that every game folder reaches
/// the one ads object of the run without including ads/ (where AdsManager implements them). The
/// object returned by Instance() may be destroyed at any frame's end: look it up again each time.
#pragma once

#include "platform/component.h"
#include "platform/handle.h"

namespace eng {
class GameObject;
}

namespace game {

class AdsCalls : public eng::Component {
 public:
  /// The registered ads object; null while none is registered.
  static AdsCalls* Instance() { return registered_.get(); }
  /// Instance(), after switching on the standby object when none is registered and one is held.
  static AdsCalls* InstanceOrStandby();

  virtual void ShowBanner_Mediation() = 0;
  virtual void HideBanner_Mediation() = 0;
  virtual void ShowMedRectangle_Mediation() = 0;
  virtual void HideMedRectangle_Mediation() = 0;
  virtual bool IsMediationInterstitialReady() const = 0;
  virtual void ShowInterstitial_Mediation() = 0;
  /// The loaded query of the display interstitial: false when none is held.
  virtual bool IsDisplayInterstitialLoaded() const = 0;
  virtual void display_ShowInterstitial() = 0;
  virtual void ShowVideoAd() = 0;
  virtual bool IsCheckVideoRewardedReady() const = 0;
  virtual void ShowVideoAd_Rewarded() = 0;

  /// Set when a rewarded video of the video network finishes, cleared when one is skipped or
  /// fails; the garage clears it when it pays its claim. Memory only.
  bool isRewardedFinished = false;

 protected:
  /// Written by the implementation when it registers and when it goes.
  static inline eng::Ref<AdsCalls> registered_;
  /// An inactive object whose ads object registers when it is switched on: for runs whose first
  /// scene carries none. Held by the implementation until the first scene has loaded.
  static inline eng::Ref<eng::GameObject> standby_;
};

/// InstanceOrStandby(), or null with an error line naming the skipped operation `op`: the scene
/// controllers count on an ads object having been registered, and carry on without one.
AdsCalls* adsFor(const char* op);

/// The splash's and the mode-loading screen's interstitial (`what`, for adsFor's line): the
/// display network's when one is loaded, else the video network's, which tests its own readiness.
void showDisplayOrVideoInterstitial(const char* what);

}  // namespace game
