/*
 * Runs a routine on each enable that moves the bar with frame time, asks for the interstitial
 * partway, then hands over through the menu's own panels. Time alone decides the end: a missing
 * bar image loses the interstitial request, not the hand-over. The banner is hidden again each
 * frame and returns at the end.
 */
#include "game/menus/mode_loading_script.h"

#include <algorithm>

#include "game/menus/main_menu.h"
#include "game/shared/ads_calls.h"
#include "game/shared/pref_keys.h"
#include "platform/engine.h"
#include "platform/field_codec.h"
#include "platform/object.h"
#include "platform/preferences.h"

namespace {

constexpr float kAdFill = 0.4f;

}  // namespace

void ModeLoadingScript::reflect(eng::TypeBuilder<ModeLoadingScript>& t) {
  t.field("fillImage", &ModeLoadingScript::fillImage)
      .field("loadingDelay", &ModeLoadingScript::loadingDelay)
      .field("mainMenuScript", &ModeLoadingScript::mainMenuScript);
}

void ModeLoadingScript::onEnable() {
  startRoutine(loading());
}

eng::Routine ModeLoadingScript::loading() {
  float elapsed = 0.f;
  eng::Image* fill = fillImage.get();
  const float from = fill ? fill->fillAmount() : 0.f;
  // A delay of zero or less skips the loop, so the division below never meets it.
  while (elapsed < loadingDelay) {
    // The handle is read anew after each wait. From an empty bar with a 3 s delay, the 0.4 mark is
    // passed just after 1.2 s.
    if ((fill = fillImage.get()))
      fill->setFillAmount(from + (1.f - from) * std::clamp(elapsed / loadingDelay, 0.f, 1.f));
    if (game::AdsCalls* a = game::adsFor("HideBanner_Mediation")) a->HideBanner_Mediation();
    if (fill && fill->fillAmount() > kAdFill && !_isAdShown) {
      game::showDisplayOrVideoInterstitial("the mode-loading interstitial");
      engine().prefs().setInt(game::keys::kModeLoadingAdShown, 1);
      _isAdShown = true;
    }
    elapsed += engine().time().deltaTime();
    co_await eng::NextFrame{};
  }
  finish();
}

// Switching the panel off ends this routine too; it is the last thing the routine does.
void ModeLoadingScript::finish() {
  if (game::AdsCalls* a = game::adsFor("ShowBanner_Mediation")) a->ShowBanner_Mediation();
  MainMenu* menu = mainMenuScript.get();
  if (!menu) return;
  if (eng::GameObject* m = menu->modeSelection.get()) m->setActive(true);
  if (eng::GameObject* p = menu->loadingModePanel.get()) p->setActive(false);
}
