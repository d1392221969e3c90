/*
 * Runs a showcase of six vehicles: activeObjectIndex picks one, showVehicle copies its figures to
 * the tag and bars, and update eases the camera towards the spot held in setCamPos. The arrows
 * change that index, and buying or choosing acts on whichever index is current. Unlocks, the
 * chosen index and its speed go into preferences, the last two for ShowcaseRide to read. Choosing
 * and going back each put an asynchronous scene load in load_, which fixedUpdate watches to
 * advance the loading bar or close the overlay.
 */
#include "game/garage/cam_train_sel.h"

#include <algorithm>

#include "game/shared/loading_overlay.h"
#include "game/shared/pref_keys.h"
#include "game/shared/scene_names.h"
#include "platform/animator.h"
#include "platform/engine.h"
#include "platform/field_codec.h"
#include "platform/object.h"
#include "platform/preferences.h"

namespace {

void setActive(const eng::Ref<eng::GameObject>& object, bool on) {
  if (eng::GameObject* o = object.get()) o->setActive(on);
}

void setBar(const eng::Ref<eng::Slider>& bar, float value) {
  if (eng::Slider* s = bar.get()) s->setValue(value);
}

}  // namespace

void CamTrainSel::reflect(eng::TypeBuilder<CamTrainSel>& t) {
  t.field("camPositions", &CamTrainSel::camPositions)
      .field("cam", &CamTrainSel::cam)
      .field("camLerpSpeed", &CamTrainSel::camLerpSpeed)
      .field("activeObjectIndex", &CamTrainSel::activeObjectIndex)
      .field("trainTag", &CamTrainSel::trainTag)
      .field("power", &CamTrainSel::power)
      .field("capacity", &CamTrainSel::capacity)
      .field("speed", &CamTrainSel::speed)
      .field("lockImage", &CamTrainSel::lockImage)
      .field("buyBtn", &CamTrainSel::buyBtn)
      .field("chooseBtn", &CamTrainSel::chooseBtn)
      .field("coinsText", &CamTrainSel::coinsText)
      .field("gameLoading", &CamTrainSel::gameLoading)
      .field("loadingSlider", &CamTrainSel::loadingSlider)
      .field("mainPeople", &CamTrainSel::mainPeople)
      .field("bgMusic", &CamTrainSel::bgMusic)
      .field("btnSound", &CamTrainSel::btnSound)
      .field("bgMusicArray", &CamTrainSel::bgMusicArray)
      .validate(&CamTrainSel::check)
      .op("RightClick", &CamTrainSel::RightClick)
      .op("LeftClick", &CamTrainSel::LeftClick)
      .op("BuyButton", &CamTrainSel::BuyButton)
      .op("ChooseBtn", &CamTrainSel::ChooseBtn)
      .op("BackFromTrainSel", &CamTrainSel::BackFromTrainSel)
      .op("WatchVideoFreeCoins", &CamTrainSel::WatchVideoFreeCoins);
}

// The spots, the start index and the music pick are used as list indices unchecked.
bool CamTrainSel::check(const CamTrainSel& c, std::string& error) {
  if (c.camPositions.size() != kVehicleCount) {
    error = "field camPositions: lists " + std::to_string(c.camPositions.size()) +
            " spots; the showcase has exactly " + std::to_string(kVehicleCount);
    return false;
  }
  if (c.activeObjectIndex < 0 || c.activeObjectIndex >= kVehicleCount) {
    error = "field activeObjectIndex: " + std::to_string(c.activeObjectIndex) +
            " is no vehicle; give 0 to " + std::to_string(kVehicleCount - 1);
    return false;
  }
  // An empty music list passes because onEnable returns before it picks from one.
  if (!c.bgMusicArray.empty() && c.bgMusicArray.size() < kMusicChoices) {
    error = "field bgMusicArray: lists " + std::to_string(c.bgMusicArray.size()) +
            " clips; the random pick needs " + std::to_string(kMusicChoices) + " (or none)";
    return false;
  }
  return true;
}

void CamTrainSel::onEnable() {
  // With no clips listed the source keeps the clip it already has. The pick is made here because
  // start plays whatever the source then holds.
  if (bgMusicArray.empty()) return;
  if (eng::AudioSource* music = bgMusic.get())
    music->setClip(bgMusicArray[engine().device().randomRange(0, kMusicChoices)]);
}

void CamTrainSel::start() {
  engine().time().setTimeScale(1.f);
  auto& prefs = engine().prefs();
  // Only the target is set here; update then glides the camera to it from wherever the scene
  // placed it.
  setCamPos = camPositions[activeObjectIndex];
  // The vehicle the scene starts on is owned from the outset, whichever index that is; later
  // visits just write the same 1 again.
  prefs.setInt(game::keys::unlockedTrain(activeObjectIndex), 1);

  if (eng::AudioSource* music = bgMusic.get()) {
    music->setVolume(prefs.getFloat(game::keys::kMusic));
    music->play();
  }
  if (eng::AudioSource* click = btnSound.get())
    click->setVolume(prefs.getFloat(game::keys::kSound));

  if (eng::Text* coins = coinsText.get())
    coins->setText(std::to_string(prefs.getInt(game::keys::kTotalScore)));

  // The shorter list sets the count: three people take the first three states, and anyone past the
  // fourteenth is left as the scene has them.
  const std::size_t people = std::min(mainPeople.size(), kBystanderStates.size());
  for (std::size_t i = 0; i < people; ++i)
    if (eng::GameObject* person = mainPeople[i].get())
      if (auto* animator = person->getComponent<eng::Animator>())
        animator->Play(kBystanderStates[i]);
}

void CamTrainSel::update() {
  eng::GameObject* camera = cam.get();
  eng::GameObject* target = setCamPos.get();
  if (!camera || !target) return;
  // The step is a share of the distance still left, so the glide slows as it arrives: at speed 2 a
  // 0.02 s frame covers 4% of it. A 0.6 s frame would give 1.2, and the clamp turns that into
  // landing on the spot instead of overshooting.
  const float t = std::clamp(engine().time().deltaTime() * camLerpSpeed, 0.f, 1.f);
  const glm::vec3 from = camera->transform().position();
  camera->transform().setPosition(from + (target->transform().position() - from) * t);
}

void CamTrainSel::RightClick() {
  playClick();
  showVehicle((activeObjectIndex + 1) % kVehicleCount);
}

void CamTrainSel::LeftClick() {
  playClick();
  // The count is added before subtracting because % keeps a negative sign in C++: from 0 this
  // gives 5 % 6 = 5, where -1 % 6 would index before the arrays.
  showVehicle((activeObjectIndex + kVehicleCount - 1) % kVehicleCount);
}

// The index must be 0 to 5, as it is used unchecked on kFigures and camPositions; both arrow
// handlers wrap it first.
void CamTrainSel::showVehicle(int index) {
  activeObjectIndex = index;
  const Figures& f = kFigures[index];
  if (eng::Text* tag = trainTag.get()) tag->setText(f.tag);
  setBar(power, f.power);
  setBar(capacity, f.capacity);
  setBar(speed, f.speed);
  setCamPos = camPositions[index];
  // Only a stored 1 counts as unlocked; every other value shows the lock.
  showLock(engine().prefs().getInt(game::keys::unlockedTrain(index)) != 1);
}

void CamTrainSel::showLock(bool locked) {
  setActive(lockImage, locked);
  setActive(buyBtn, locked);
  setActive(chooseBtn, !locked);
}

void CamTrainSel::BuyButton() {
  playClick();
  engine().prefs().setInt(game::keys::unlockedTrain(activeObjectIndex), 1);
  showLock(false);
}

void CamTrainSel::ChooseBtn() {
  playClick();
  if (eng::AudioSource* music = bgMusic.get()) music->stop();
  auto& prefs = engine().prefs();
  prefs.setInt(game::keys::kTrainChosen, activeObjectIndex);
  const eng::Slider* bar = speed.get();
  // The speed is read back from the bar, so a bar at 0.73 stores 21.9. Without a bar 0 is stored,
  // which ShowcaseRide rejects in favour of the vehicle's own figure.
  prefs.setFloat(game::keys::kTrainSpeed, (bar ? bar->value() : 0.f) * kSpeedScale);
  setActive(gameLoading, true);
  load_ = engine().scenes().loadAsync(game::scenes::kTrainSimulation);
}

void CamTrainSel::BackFromTrainSel() {
  playClick();
  setActive(gameLoading, true);
  load_ = engine().scenes().loadAsync(game::scenes::kMainMenu);
}

void CamTrainSel::WatchVideoFreeCoins() {
  playClick();
}

void CamTrainSel::playClick() {
  if (eng::AudioSource* click = btnSound.get()) click->play();
}

void CamTrainSel::fixedUpdate() {
  eng::Slider* bar = loadingSlider.get();
  if (game::closeFailedLoad(load_, gameLoading.get(), bar)) return;
  if (!bar || !bar->isActiveAndEnabled() || !load_ || load_->isDone()) return;
  // The bar shows elapsed time, not load progress: it gains 0.2 per second, or 0.004 for a 0.02 s
  // step.
  bar->setValue(bar->value() + engine().time().fixedDeltaTime() / 5.f);
}
