#include "game/menus/level_clicked.h"

#include "game/shared/scene_names.h"
#include "platform/engine.h"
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
  if (eng::GameObject* lock = lockObject.get(); lock && lock->activeInHierarchy()) return;
  if (eng::GameObject* overlay = gameLoading.get()) overlay->setActive(true);
  async_ = engine().scenes().loadAsync(game::scenes::kTrainSelection);
}

void LevelClicked::fixedUpdate() {
  eng::Slider* slider = loadingSlider.get();
  // A scene that cannot load (the scene manager logs why) must not leave the player under a
  // loading overlay that never goes: it closes, and the bar starts from empty next time.
  if (async_ && async_->failed()) {
    async_.reset();
    if (eng::GameObject* overlay = gameLoading.get()) overlay->setActive(false);
    if (slider) slider->setValue(slider->minValue());
    return;
  }
  if (!slider || !slider->isActiveAndEnabled() || !async_ || async_->isDone()) return;
  slider->setValue(slider->value() + engine().time().fixedDeltaTime() / kBarSeconds);
}
