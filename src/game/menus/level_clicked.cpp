/*
 * Starts the background load of the next scene on a click and moves a loading bar while it runs.
 * OnPointerClick stores the load in async_, and fixedUpdate watches that handle.
 */
#include "game/menus/level_clicked.h"

#include "game/shared/loading_overlay.h"
#include "game/shared/scene_names.h"
#include "platform/engine.h"
#include "platform/field_codec.h"
#include "platform/object.h"

namespace {

constexpr float kBarSeconds = 5.f;  // the bar fills in this much game time

}  // namespace

void LevelClicked::reflect(eng::TypeBuilder<LevelClicked>& t) {
  t.field("lockObject", &LevelClicked::lockObject)
      .field("gameLoading", &LevelClicked::gameLoading)
      .field("loadingSlider", &LevelClicked::loadingSlider)
      .op("OnPointerClick", &LevelClicked::OnPointerClick);
}

void LevelClicked::OnPointerClick() {
  // A missing lock object, or one hidden through a parent, counts as unlocked.
  if (eng::GameObject* lock = lockObject.get(); lock && lock->activeInHierarchy()) return;
  if (eng::GameObject* overlay = gameLoading.get()) overlay->setActive(true);
  async_ = engine().scenes().loadAsync(game::scenes::kTrainSelection);
}

void LevelClicked::fixedUpdate() {
  eng::Slider* slider = loadingSlider.get();
  if (game::closeFailedLoad(async_, gameLoading.get(), slider)) return;
  if (!slider || !slider->isActiveAndEnabled() || !async_ || async_->isDone()) return;
  // The bar follows elapsed time, not real load progress: a fixed step of 0.02 s adds 0.004.
  slider->setValue(slider->value() + engine().time().fixedDeltaTime() / kBarSeconds);
}
