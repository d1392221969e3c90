/// ModeLoadingScript: the loading screen Play may show before the mode selection. While its object
/// is enabled it fills its bar over `loadingDelay` seconds, asks once for an interstitial past
/// 40 %, then gives way to the menu's mode selection; the routine stops with the object.
#pragma once

#include "platform/component.h"
#include "platform/handle.h"
#include "platform/reflect.h"
#include "platform/routine.h"
#include "platform/ui.h"

class MainMenu;

class ModeLoadingScript : public eng::Component {
 public:
  ModeLoadingScript() = default;
  static void reflect(eng::TypeBuilder<ModeLoadingScript>& t);

  // Editor fields.
  eng::Ref<eng::Image> fillImage;
  float loadingDelay = 3.f;
  eng::Ref<MainMenu> mainMenuScript;

  /// The interstitial of this screen has been asked for (once per component).
  bool _isAdShown = false;

 protected:
  void onEnable() override;

 private:
  eng::Routine loading();
  void finish();
};
