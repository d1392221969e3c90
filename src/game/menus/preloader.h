/// Preloader, the splash controller: loads "MainMenu" 6 s of scaled time after the splash starts.
/// At 5 s it may show the splash interstitial, switched by "splash_interstitial_admobUnity" as read
/// after the splash's own fetch (started on enable) has completed; nothing here waits for it.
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
