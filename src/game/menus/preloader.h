/// Preloader, the splash controller: 6 s of scaled time after the splash starts it loads
/// "MainMenu". At the 5 s mark it may show the splash interstitial, which the remote flag
/// "splash_interstitial_admobUnity" switches, read only if the splash's own fetch (started when it
/// is enabled) has completed by then; nothing on the splash waits for the fetch or the ads.
#pragma once

#include "platform/component.h"
#include "platform/reflect.h"
#include "platform/remote_config.h"
#include "platform/routine.h"

class Preloader : public eng::Component {
 public:
  Preloader() = default;
  static void reflect(eng::TypeBuilder<Preloader>& t);

  void FetchComplete(const eng::TaskResult& result);

  bool isDataFetched = false;
  bool splash_interstitial_display = false;

 protected:
  void onEnable() override;
  void start() override;

 private:
  eng::Routine splash();
  void splashInterstitial();
};
