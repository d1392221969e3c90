/// UIDashboardButton, one dashboard button of the gameplay interface: engine start, assists,
/// lights, indicators, graphics quality, and the gear selector whose park gear completes the level
/// while the vehicle stands in the parking spot. The selector's lit image is the player vehicle's
/// own lever (GearSelector); park is refused, with a hint, while the vehicle moves. Vehicles are
/// searched again at each refresh and held by Ref, so a vehicle that has gone is skipped. Main
/// thread only.
#pragma once

#include <vector>

#include "game/shared/gameplay_roles.h"
#include "platform/component.h"
#include "platform/reflect.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "platform/vehicle_controls.h"

class UIDashboardButton : public game::DashboardButton {
 public:
  enum class ButtonType {
    Start = 0,
    ABS = 1,
    ESP = 2,
    TCS = 3,
    Headlights = 4,
    LeftIndicator = 5,
    RightIndicator = 6,
    Gear = 7,
    Low = 8,
    Med = 9,
    High = 10,
    SH = 11
  };

  static void reflect(eng::TypeBuilder<UIDashboardButton>& t);

  /// The click action of _buttonType for every player vehicle, then Check().
  void OnClicked();
  /// Refreshes carControllers and, for the assist and headlight buttons, the image's colour.
  void Check() override;
  /// 0 drive, 1 reverse, 2 park: records the gear, then ChangeGear().
  void GearDir(int gear) override;
  /// Applies gearDirection to the gear images, the chase camera, the level and the vehicles; park
  /// while a player vehicle moves is refused instead (stopHint shows, the gear stays).
  void ChangeGear();

  /// A vehicle the buttons act on: controllable and not driven by the AI.
  static bool isPlayerVehicle(const vehiclekit::VehicleController& v);

  // Fields, in this order.
  ButtonType _buttonType = ButtonType::Start;
  eng::Ref<eng::Scrollbar> gearSlider;
  std::vector<eng::Ref<vehiclekit::VehicleController>> carControllers;
  std::vector<eng::Ref<eng::GameObject>> gearImages;  ///< 0 drive, 1 reverse, 2 park
  eng::Ref<vehiclekit::MobileButtons> mobileButtons;
  eng::Ref<eng::GameObject> animImage;
  bool isParked = false;
  eng::Ref<game::LevelController> gameManager;
  eng::Ref<eng::GameObject> stopHint;  ///< shown a while after park was refused: stop first
  float stopHintSeconds = 2.f;         ///< game time

 protected:
  void start() override;
  void onEnable() override;
  void update() override;
  void onDisable() override;

 private:
  void refreshControllers();
  void setGearImage(int index, bool shown);
  void cycleHeadlights();
  vehiclekit::VehicleController* playerVehicle() const;
  /// The vehicle's lever as a gear number: kDrive, kReverse or kPark.
  static int leverOf(const vehiclekit::VehicleController& v);
  void showLever();
  /// True, with the hint shown, when a player vehicle moves too fast for park.
  bool refusesPark();

  float stopHintLeft_ = 0.f;
};

template <>
struct eng::EnumRange<UIDashboardButton::ButtonType> {
  static constexpr auto first = UIDashboardButton::ButtonType::Start;
  static constexpr auto last = UIDashboardButton::ButtonType::SH;
};
