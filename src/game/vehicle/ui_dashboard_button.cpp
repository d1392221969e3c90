#include "game/vehicle/ui_dashboard_button.h"

#include <algorithm>

#include "game/shared/run_events.h"
#include "platform/color.h"
#include "platform/engine.h"
#include "platform/field_codec.h"
#include "platform/log.h"
#include "platform/object.h"

using vehiclekit::IndicatorMode;
using vehiclekit::VehicleController;

namespace {

constexpr eng::Color kOn{1.f, 1.f, 1.f, 1.f};
constexpr eng::Color kOff{0.25f, 0.25f, 0.25f, 1.f};

// Does nothing when the reference yields no object, so callers need no check of their own.
void setActive(const eng::Ref<eng::GameObject>& object, bool on) {
  if (eng::GameObject* o = object.get()) o->setActive(on);
}

}  // namespace

void UIDashboardButton::reflect(eng::TypeBuilder<UIDashboardButton>& t) {
  t.field("_buttonType", &UIDashboardButton::_buttonType)
      .field("gearDirection", &UIDashboardButton::gearDirection)
      .field("gearImages", &UIDashboardButton::gearImages)
      .field("mobileButtons", &UIDashboardButton::mobileButtons)
      .field("animImage", &UIDashboardButton::animImage)
      .field("stopHint", &UIDashboardButton::stopHint)
      .field("stopHintSeconds", &UIDashboardButton::stopHintSeconds)
      .field("gameManager", &UIDashboardButton::gameManager)
      .op("OnClicked", &UIDashboardButton::OnClicked)
      .op("Check", &UIDashboardButton::Check)
      .op("GearDir", &UIDashboardButton::GearDir)
      .op("ChangeGear", &UIDashboardButton::ChangeGear);
}

bool UIDashboardButton::isPlayerVehicle(const VehicleController& v) {
  return v.canControl() && !v.aiDriven();
}

// The button's own scene, not the engine's: disable also runs while the engine tears its scenes
// down, when the engine can no longer hand out its active scene.
void UIDashboardButton::refreshControllers() {
  // Without the clear, a vehicle found by two searches would be listed twice, and a toggle such as
  // setAbs(!abs()) would undo itself.
  carControllers.clear();
  for (VehicleController* v : scene().findObjectsOfType<VehicleController>())
    carControllers.emplace_back(v);
}

void UIDashboardButton::start() {
  if (auto* bar = gameObject().getComponentInChildren<eng::Scrollbar>()) {
    gearSlider = bar;
    // The bar can outlive the button (the button alone may be destroyed): hold it by Ref.
    bar->addValueListener([self = eng::Ref<UIDashboardButton>(this)](float) {
      // The value the bar reports is unused; ChangeGear reapplies gearDirection as it stands.
      if (UIDashboardButton* button = self.get()) button->ChangeGear();
    });
  }
}

void UIDashboardButton::onEnable() {
  // Also fills carControllers, which ChangeGear later walks without a search of its own.
  Check();
}

void UIDashboardButton::update() {
  isParked = game::FinishPad::parked;
  // Once in park the level is won: "shift to P" has nothing left to ask for.
  const VehicleController* v = playerVehicle();
  setActive(animImage, isParked && !(v && leverOf(*v) == kPark));
  if (_buttonType != ButtonType::Gear) return;
  stopHintLeft_ = std::max(0.f, stopHintLeft_ - engine().time().deltaTime());
  setActive(stopHint, stopHintLeft_ > 0.f && !isParked);
  showLever();
}

void UIDashboardButton::onDisable() {
  // Only the gear button undoes semi-automatic mode, because ChangeGear is what switches it on
  // here.
  if (_buttonType != ButtonType::Gear) return;
  refreshControllers();
  for (auto& ref : carControllers)
    if (VehicleController* v = ref.get(); v && isPlayerVehicle(*v)) v->setSemiAutomatic(false);
}

// Low beams alone gain high beams on the first such vehicle only: the click has done its work.
void UIDashboardButton::cycleHeadlights() {
  for (auto& ref : carControllers) {
    VehicleController* v = ref.get();
    if (!v || !isPlayerVehicle(*v)) continue;
    // High beams are tested first because the branch below leaves low beams on when it adds high
    // ones. Testing low first would keep such a vehicle from reaching off again.
    if (v->highBeam()) {
      v->setLowBeam(false);
      v->setHighBeam(false);
    } else if (v->lowBeam()) {
      v->setHighBeam(true);
      // With A on low beams and B dark, A gains high beams and B is not reached; with A dark and B
      // on low beams, A gets low and B gets high.
      return;
    } else {
      v->setLowBeam(true);
    }
  }
}

void UIDashboardButton::OnClicked() {
  refreshControllers();
  switch (_buttonType) {
    // The quality cases act once, outside the vehicle loop, so they work with no player vehicle in
    // the scene.
    case ButtonType::Low:
      engine().quality().setLevel(1);
      break;
    case ButtonType::Med:
      engine().quality().setLevel(3);
      break;
    case ButtonType::High:
      engine().quality().setLevel(5);
      break;
    case ButtonType::Headlights:
      cycleHeadlights();
      break;
    // Each vehicle's own state is flipped, so two vehicles that differ still differ afterwards:
    // ABS on and off becomes off and on.
    default:
      for (auto& ref : carControllers) {
        VehicleController* v = ref.get();
        if (!v || !isPlayerVehicle(*v)) continue;
        switch (_buttonType) {
          case ButtonType::Start:
            v->toggleEngine();
            break;
          case ButtonType::ABS:
            v->setAbs(!v->abs());
            break;
          case ButtonType::ESP:
            v->setEsp(!v->esp());
            break;
          case ButtonType::TCS:
            v->setTcs(!v->tcs());
            break;
          case ButtonType::LeftIndicator:
            // A second click on the same side switches off; a click while the other side blinks
            // changes sides directly.
            v->setIndicators(v->indicators() == IndicatorMode::Left ? IndicatorMode::Off
                                                                    : IndicatorMode::Left);
            break;
          case ButtonType::RightIndicator:
            v->setIndicators(v->indicators() == IndicatorMode::Right ? IndicatorMode::Off
                                                                     : IndicatorMode::Right);
            break;
          case ButtonType::SH:
            v->setSteeringAssist(!v->steeringAssist());
            break;
          default:  // Gear: gears are chosen through GearDir
            break;
        }
      }
  }
  Check();
}

void UIDashboardButton::Check() {
  refreshControllers();
  auto* image = getComponent<eng::Image>();
  // The search above runs even without an Image, so carControllers is current either way.
  if (!image) return;
  for (auto& ref : carControllers) {
    VehicleController* v = ref.get();
    if (!v) continue;
    const bool player = isPlayerVehicle(*v);
    switch (_buttonType) {
      // Every player vehicle writes to the same image, so the last one listed decides: ABS on for
      // the first and off for the second leaves kOff.
      case ButtonType::ABS:
        if (player) image->setColor(v->abs() ? kOn : kOff);
        break;
      case ButtonType::ESP:
        if (player) image->setColor(v->esp() ? kOn : kOff);
        break;
      case ButtonType::TCS:
        if (player) image->setColor(v->tcs() ? kOn : kOff);
        break;
      case ButtonType::SH:
        if (player) image->setColor(v->steeringAssist() ? kOn : kOff);
        break;
      case ButtonType::Headlights:
        if ((player && v->lowBeam()) || v->highBeam())
          image->setColor(kOn);
        else if (player)
          image->setColor(kOff);
        break;
      default:
        break;
    }
  }
}

void UIDashboardButton::GearDir(int gear) {
  game::announceGearRequest(engine(), gear);
  gearDirection = gear;
  ChangeGear();
}

void UIDashboardButton::setGearImage(int index, bool shown) {
  // gearImages may hold fewer than three entries; an index past its end is skipped. The index must
  // not be negative.
  if (index < static_cast<int>(gearImages.size())) setActive(gearImages[index], shown);
}

VehicleController* UIDashboardButton::playerVehicle() const {
  for (auto& ref : carControllers)
    if (VehicleController* v = ref.get(); v && isPlayerVehicle(*v)) return v;
  return nullptr;
}

int UIDashboardButton::leverOf(const VehicleController& v) {
  switch (v.gearSelector()) {
    case vehiclekit::GearSelector::Park:
      return kPark;
    case vehiclekit::GearSelector::Reverse:
      return kReverse;
    default:
      return kDrive;
  }
}

// The lit image is the lever of the vehicle itself, so that it says what the dashboard says however
// the gear was chosen (the automatic's brake at rest selects reverse); without a vehicle it stays
// as the last selection left it.
void UIDashboardButton::showLever() {
  const VehicleController* v = playerVehicle();
  if (!v) return;
  const int lever = leverOf(*v);
  for (int image : {kDrive, kReverse, kPark}) setGearImage(image, image == lever);
}

// As an automatic's parking lock does, park does not engage while the car moves: nothing changes
// but a hint to stop first, and the selection goes back to the gear the car is in.
bool UIDashboardButton::refusesPark() {
  bool moving = false;
  for (auto& ref : carControllers)
    if (VehicleController* v = ref.get(); v && isPlayerVehicle(*v) && !v->canEngagePark())
      moving = true;
  if (!moving) return false;
  stopHintLeft_ = stopHintSeconds;
  setActive(stopHint, true);
  if (const VehicleController* v = playerVehicle()) gearDirection = leverOf(*v);
  return true;
}

void UIDashboardButton::ChangeGear() {
  if (gearDirection == kPark && refusesPark()) return;
  game::LevelController* gm = gameManager.get();
  const bool completes = isParked && gearDirection == kPark;
  if (gearDirection == kDrive) {
    setGearImage(kReverse, false);
    setGearImage(kDrive, true);
    if (auto* controls = mobileButtons.get()) controls->ChangeCamera();
  }
  if (gearDirection == kReverse) {
    setGearImage(kDrive, false);
    setGearImage(kReverse, true);
    if (!(gm && gm->isResume))
      if (auto* controls = mobileButtons.get()) controls->ChangeCamera();
  }
  if (completes) {
    isParked = false;
    setActive(animImage, false);
    if (gm)
      gm->Complete();
    else
      eng::Log::error("GAME: the gear button \"" + gameObject().path() +
                      "\" has no gameManager; park cannot complete the level");
    setGearImage(kDrive, false);
    setGearImage(kReverse, false);
    setGearImage(kPark, true);
  }
  for (auto& ref : carControllers) {
    VehicleController* v = ref.get();
    if (!v || !isPlayerVehicle(*v)) continue;
    v->setSemiAutomatic(true);
    // Park engages only where it wins the level (and stays engaged once it is); elsewhere it
    // engages the first forward gear. Drive keeps a forward gear it is already in.
    if (gearDirection == kReverse)
      v->startGearChange(-1);
    else if (gearDirection == kPark && (completes || leverOf(*v) == kPark))
      v->shiftToPark();
    else if (gearDirection == kPark)
      v->startGearChange(0);
    else
      v->startDrive();
  }
  showLever();
}
