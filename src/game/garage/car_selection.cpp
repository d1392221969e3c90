/*
 * Lets the player browse five vehicles, buy them with coins and pick one to play. The index x ties
 * it together: Next and Prev move it, displayUpdate sets the matching cost that Buy charges, and
 * Select stores it. Ownership, coins and the choice are kept in preferences and read again when
 * needed. Select either goes back to the menu or opens the loading overlay, and fixedUpdate starts
 * the gameplay load once the bar is far enough along. A remote fetch begun in onEnable decides
 * whether Select may show an interstitial, and update turns the table with the pointer.
 */
#include "game/garage/car_selection.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/trigonometric.hpp>

#include "game/shared/ads_calls.h"
#include "game/shared/coins.h"
#include "game/shared/loading_overlay.h"
#include "game/shared/menu_flags.h"
#include "game/shared/pref_keys.h"
#include "game/shared/remote_flags.h"
#include "game/shared/scene_names.h"
#include "platform/ad_networks.h"
#include "platform/engine.h"
#include "platform/field_codec.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/preferences.h"

namespace {

void setActive(const eng::Ref<eng::GameObject>& object, bool on) {
  if (eng::GameObject* o = object.get()) o->setActive(on);
}

void setInteractable(const eng::Ref<eng::Button>& button, bool on) {
  if (eng::Button* b = button.get()) b->setInteractable(on);
}

// The garage's two ad chains: the display network's interstitial when one is loaded, else the
// mediation network's when ready, else `last` of the video network, which tests readiness itself.
void showFirstAvailable(game::AdsCalls& ads, void (game::AdsCalls::*last)()) {
  // Both callers share the first two choices and differ only in the member function passed as the
  // fallback. One branch runs per call, so a press asks for a single ad.
  if (ads.IsDisplayInterstitialLoaded())
    ads.display_ShowInterstitial();
  else if (ads.IsMediationInterstitialReady())
    ads.ShowInterstitial_Mediation();
  else
    (ads.*last)();
}

}  // namespace

void CarSelection::reflect(eng::TypeBuilder<CarSelection>& t) {
  t.field("carsParent", &CarSelection::carsParent)
      .field("cars", &CarSelection::cars)
      .field("carsSpecs", &CarSelection::carsSpecs)
      .field("carNames", &CarSelection::carNames)
      .field("rightArrow", &CarSelection::rightArrow)
      .field("leftArrow", &CarSelection::leftArrow)
      .field("carNameTxt", &CarSelection::carNameTxt)
      .field("CarCost", &CarSelection::CarCost)
      .field("TotalScore", &CarSelection::TotalScore)
      .field("lockImage", &CarSelection::lockImage)
      .field("buy", &CarSelection::buy)
      .field("select", &CarSelection::select)
      .field("notEnoughCoins", &CarSelection::notEnoughCoins)
      .field("watchAdBtn", &CarSelection::watchAdBtn)
      .field("gameLoading", &CarSelection::gameLoading)
      .field("loadingSlider", &CarSelection::loadingSlider)
      .field("backGroundMusic", &CarSelection::backGroundMusic)
      .field("sound", &CarSelection::sound)
      .field("musicVol", &CarSelection::musicVol)
      .field("soundVol", &CarSelection::soundVol)
      .validate(&CarSelection::check)
      .op("Next", &CarSelection::Next)
      .op("Prev", &CarSelection::Prev)
      .op("Buy", &CarSelection::Buy)
      .op("Select", &CarSelection::Select)
      .op("OnClickWatchAD", &CarSelection::OnClickWatchAD)
      .op("Exit", &CarSelection::Exit)
      .op("PlaySound", &CarSelection::PlaySound)
      .op("GiveReward", &CarSelection::GiveReward);
}

// Browsing indexes these lists with 0..4 unchecked, so a scene that lists fewer does not load.
bool CarSelection::check(const CarSelection& c, std::string& error) {
  // Fills in the error for a list of the wrong size, longer ones included. The && chain below
  // stops at the first failure, so the message names the first list that is wrong.
  const auto need = [&](const char* field, std::size_t size) {
    if (size == kVehicleCount) return true;
    error = std::string("field ") + field + ": lists " + std::to_string(size) +
            " entries; the garage shows exactly " + std::to_string(kVehicleCount) + " vehicles";
    return false;
  };
  return need("cars", c.cars.size()) && need("carsSpecs", c.carsSpecs.size()) &&
         need("carNames", c.carNames.size());
}

void CarSelection::awake() {
  engine().time().setTimeScale(1.f);
  setInteractable(leftArrow, false);
  setInteractable(rightArrow, true);
  showPriceTag(false);

  auto& prefs = engine().prefs();
  // Vehicle 0 is marked owned on each visit, so that stepping back to it finds the owned look and
  // Buy never charges for it.
  prefs.setInt(game::keys::carUnlocked(0), 1);
  // The reward claim is for a video watched here, from the not-enough-coins panel. One that
  // finished before (the menu's free coins) was paid its 1000 when it ended and earns no claim.
  if (game::AdsCalls* ads = game::AdsCalls::Instance()) ads->isRewardedFinished = false;

  if (auto* m = backGroundMusic.get()) {
    m->play();
    const float music = prefs.getFloat(game::keys::kMusic);
    // The preference works as a switch here: exactly 1 applies the scene's volume, exactly 0
    // mutes, and anything in between leaves the source's volume as it was.
    if (music == 1.f) m->setVolume(musicVol);
    if (music == 0.f) m->setVolume(0.f);
  }
  if (auto* s = sound.get()) {
    const float sfx = prefs.getFloat(game::keys::kSound);
    if (sfx == 1.f) s->setVolume(soundVol);
    if (sfx == 0.f) s->setVolume(0.f);
  }

  // Everything is hidden first, so whatever the scene left active, only vehicle 0 shows, in line
  // with x starting at 0.
  for (int v = 0; v < kVehicleCount; ++v) showVehicle(v, false);
  showVehicle(0, true);
}

void CarSelection::onEnable() {
  // The result arrives later through FetchComplete. Until then fetchIsCompleted stays false and
  // Select does not read the interstitial flag.
  game::startRemoteFetch(*this, [this](const eng::TaskResult& r) { FetchComplete(r); });
}

void CarSelection::FetchComplete(const eng::TaskResult& result) {
  // When the fetch is not accepted, both flags below keep their values and the garage carries on
  // without them.
  if (!game::finishRemoteFetch(engine(), result, game::FetchLog::Silent)) return;
  fetchIsCompleted = true;
  banner_car_sel = game::applyBannerFlag(engine(), game::remote_keys::kBannerCarSelection);
}

void CarSelection::start() {
  displayUpdate(0);
  // Kept as the divisor that turns a drag in pixels into a share of the screen in spinTurntable.
  screenWidth = static_cast<float>(engine().device().screenWidth());
  showCoins();
}

void CarSelection::showVehicle(int v, bool on) {
  setActive(cars[v], on);
  setActive(carsSpecs[v], on);
}

void CarSelection::displayUpdate(int v) {
  if (auto* name = carNameTxt.get()) name->setText(carNames[v]);
  if (v < 0 || v > kLastVehicle) return;
  // Buy charges this member, not the table, so each change of vehicle has to pass through here:
  // showing vehicle 2 sets it to 5000.
  cost = kCosts[v];
  if (auto* price = CarCost.get()) price->setText(v == 0 ? std::string() : std::to_string(cost));
  if (v == 0) setActive(buy, false);
}

// The owned look offers select; the locked look offers buy with the lock and the price tag.
void CarSelection::applyLook(bool owned) {
  setActive(select, owned);
  setActive(buy, !owned);
  setActive(lockImage, !owned);
  showPriceTag(!owned);
}

// The price text, and the tag image that its parent carries.
void CarSelection::showPriceTag(bool on) {
  eng::Text* price = CarCost.get();
  if (!price) return;
  eng::GameObject& text = price->gameObject();
  text.setActive(on);
  // Only the parent's image is switched, not the parent object, so anything else under that parent
  // stays as it is.
  if (eng::GameObject* parent = text.transform().parent())
    if (auto* image = parent->getComponent<eng::Image>()) image->setEnabled(on);
}

void CarSelection::showCoins() {
  if (auto* coins = TotalScore.get())
    coins->setText(std::to_string(engine().prefs().getInt(game::keys::kTotalScore)));
}

void CarSelection::Next() {
  setInteractable(leftArrow, true);
  PlaySound();
  // At the last vehicle nothing moves. From 3 the steps below hide 3, show 4, set the cost to
  // 10000, make x 4 and disable the right arrow.
  if (x > kLastVehicle - 1) return;
  showVehicle(x, false);
  showVehicle(x + 1, true);
  displayUpdate(x + 1);
  x += 1;
  // Ownership is looked up after x has moved, so the look belongs to the vehicle now on show.
  applyLook(engine().prefs().getInt(game::keys::carUnlocked(x)) != 0);
  if (x == kLastVehicle) setInteractable(rightArrow, false);
}

void CarSelection::Prev() {
  setInteractable(rightArrow, true);
  PlaySound();
  showVehicle(x, false);
  // The shown vehicle was hidden just above, so at the first one it has to be shown again before
  // returning, or the turntable would stand empty.
  if (x == 0) {
    setInteractable(leftArrow, false);
    showVehicle(0, true);
    return;
  }
  showVehicle(x - 1, true);
  displayUpdate(x - 1);
  x -= 1;
  applyLook(engine().prefs().getInt(game::keys::carUnlocked(x)) != 0);
  if (x == 0) setInteractable(leftArrow, false);
}

void CarSelection::Buy() {
  PlaySound();
  auto& prefs = engine().prefs();
  // A vehicle is paid for once: a second Buy of an owned one (a stale button press) charges
  // nothing.
  if (prefs.getInt(game::keys::carUnlocked(x)) != 0) {
    applyLook(true);
    return;
  }
  // The charge is tried first, and ownership is written only when it succeeds. A refused charge
  // falls through to the not-enough-coins panel and leaves the vehicle locked.
  if (game::spendCoins(prefs, cost)) {
    applyLook(true);
    prefs.setInt(game::keys::carUnlocked(x), 1);
    showCoins();
    return;
  }
  const eng::VideoNetwork* video = engine().services().get<eng::VideoNetwork>();
  // The ad button can be pressed only if the video network exists and has a rewarded video ready
  // at the moment the panel opens.
  setInteractable(watchAdBtn, video && video->isReady(kRewardedPlacement));
  setActive(notEnoughCoins, true);
}

void CarSelection::Select() {
  PlaySound();
  engine().prefs().setInt(game::keys::kPlayerCarSelected, x);
  // The flag is static and outlives the scene, so it is cleared before leaving; otherwise a later
  // Select would also go to the menu instead of gameplay.
  if (game::MainMenuFlags::isGarage) {
    game::MainMenuFlags::isGarage = false;
    engine().scenes().load(game::scenes::kMainMenu);
    return;
  }
  // Without a completed fetch the flag keeps its earlier value, false at first, so no interstitial
  // is shown.
  if (fetchIsCompleted)
    interestial_loading =
        game::readRemoteFlag(engine(), game::remote_keys::kInterstitialGameplayLoading);
  if (game::AdsCalls* ads = game::adsFor("the garage's Select")) {
    ads->HideBanner_Mediation();
    if (interestial_loading) showFirstAvailable(*ads, &game::AdsCalls::ShowVideoAd);
  }
  // No load starts here. The overlay covers the garage while fixedUpdate fills the bar and then
  // starts gameplay.
  setActive(gameLoading, true);
}

void CarSelection::fixedUpdate() {
  eng::Slider* bar = loadingSlider.get();
  // After a failed load the next select starts the bar, and the load, afresh.
  if (game::closeFailedLoad(gameplayLoad_, gameLoading.get(), bar)) load = false;
  if (!bar || !bar->isActiveAndEnabled()) return;
  bar->setValue(bar->value() + engine().time().fixedDeltaTime() * 0.5f);
  // At half a unit per second an empty bar gets here after about 1.6 s. The load flag makes the
  // request happen once, although the bar goes on filling in later steps.
  if (bar->value() >= 0.8f && !load) {
    load = true;
    gameplayLoad_ = engine().scenes().load(game::scenes::kGamePlay);
  }
}

void CarSelection::OnClickWatchAD() {
  // Only the rewarded video at the end pays coins; the interstitials before it pay nothing.
  if (game::AdsCalls* ads = game::adsFor("the garage's watch-ad button"))
    showFirstAvailable(*ads, &game::AdsCalls::ShowVideoAd_Rewarded);
}

// Leaves without touching kPlayerCarSelected, so the last vehicle confirmed by Select stays the
// player's choice.
void CarSelection::Exit() {
  PlaySound();
  game::MainMenuFlags::isGarage = false;
  engine().scenes().load(game::scenes::kMainMenu);
}

void CarSelection::PlaySound() {
  if (auto* s = sound.get()) s->play();
}

void CarSelection::GiveReward() {
  game::AdsCalls* ads = game::adsFor("the garage's reward claim");
  if (!ads || !ads->isRewardedFinished) return;
  // The claim is used up before it is paid, so one finished video gives 2500 coins once and a
  // second press stops at the check above.
  ads->isRewardedFinished = false;
  game::addCoins(engine().prefs(), kAdReward);
  showCoins();
}

void CarSelection::update() {
  spinTurntable();
  // Coins are read again each frame, so a payment made outside this class, such as the video's
  // own, shows without a notification.
  showCoins();
  // Records the vehicle being looked at, owned or not; Select writes the confirmed choice under a
  // different key.
  engine().prefs().setInt(game::keys::kCarSelected, x);
}

void CarSelection::spinTurntable() {
  eng::GameObject* table = carsParent.get();
  if (!table) return;
  const eng::Input& input = engine().input();
  // The frame of the press only records where the pointer and the table were; turning starts with
  // the next held frame.
  if (input.pointerPressed()) {
    pressPoint = glm::vec3(input.pointerPosition(), 0.f);
    startRot = table->transform().rotation();
    dragging_ = true;
    return;
  }
  if (!input.pointerHeld()) {
    dragging_ = false;
    return;
  }
  // A press that began before this scene has no start to measure from, and a zero width no scale.
  if (!dragging_ || screenWidth <= 0.f) return;
  // On a screen 1000 wide, a drag of 200 to the right gives 0.2, which is a turn of 70 degrees
  // about the downward axis.
  const float d = (input.pointerPosition().x - pressPoint.x) / screenWidth;
  const glm::quat turn =
      glm::angleAxis(glm::radians(kDegreesPerScreenWidth * d), glm::vec3(0.f, -1.f, 0.f));
  // The turn is applied to the rotation saved at the press, not the current one, so frames do not
  // add up and dragging back to the press point restores the table.
  table->transform().setRotation(startRot * turn);
}
