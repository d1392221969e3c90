/// The vehicle package's on-screen driving controls (MobileButtons) and what its dashboard display
/// reads (DashboardReadout through a DashboardSource). Controls hold a Ref to the vehicle they
/// drive, so a destroyed vehicle is simply no longer driven. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/handle.h"
#include "platform/input.h"
#include "platform/reflect.h"
#include "platform/vehicle.h"

namespace eng {
class Engine;
class GameObject;
class Registry;
}  // namespace eng

namespace vehiclekit {

/// On-screen pedals, arrows, handbrake, steering wheel and tilt steering for one attached vehicle.
/// Every frame it reads the run's VehicleSettings steering flags, shows the arrows (both flags
/// off) or the wheel (wheelSteering), and hands the attached vehicle one input: the vehicle adds
/// the keyboard axes itself, so both drive at once. Every pointer works on its own, so several
/// fingers drive several controls at once: a control (or one of its children) that a finger goes
/// down on owns that finger until it lifts, wherever it slides, the wheel as the pedals.
class MobileButtons : public eng::Component {
 public:
  static void reflect(eng::TypeBuilder<MobileButtons>& t);

  /// Sets the run's steering scheme: 0 arrows, 1 tilt, 2 steering wheel; other indices change
  /// nothing. Not saved: each run starts from the settings asset.
  static void ChangeController(int index);

  /// The vehicle these controls drive from now on; null detaches. The previous one is released.
  void attach(VehicleController* vehicle);
  VehicleController* vehicle() const { return vehicle_.get(); }
  /// Steps the scene's ChaseCamera, if there is one, to its next view.
  void ChangeCamera();

  /// What the controls asked for in the last frame (steer -1 left .. +1 right).
  float throttle() const { return throttle_; }
  float brake() const { return brake_; }
  float handbrake() const { return handbrake_; }
  float steer() const { return steer_; }
  /// The on-screen wheel's turn in degrees, + clockwise (to the right).
  float wheelAngle() const { return wheelAngle_; }

  // Scene fields: the control objects (each may be empty).
  eng::Ref<eng::GameObject> throttleButton, brakeButton, leftButton, rightButton, handbrakeButton;
  eng::Ref<eng::GameObject> steeringWheel;  ///< a round image; shown only with wheelSteering
  eng::Ref<eng::GameObject> wheelMarker;    ///< child of the wheel placed on its rim at the turn
  float wheelMaxAngle = 270.f;              ///< wheel turn for full lock, degrees
  float wheelReturnSpeed = 540.f;           ///< degrees per second back to centre when let go

 protected:
  void update() override;
  void onDisable() override;

 private:
  enum class Control { Throttle, Brake, Left, Right, Handbrake, Wheel };
  /// A pointer that went down on a control, which owns it until it lifts.
  struct Grip {
    eng::PointerId pointer;
    Control control;
    float angle;  ///< the pointer's angle about the wheel centre at the last frame (wheel only)
  };
  void selectController(int index) { ChangeController(index); }
  eng::GameObject* controlObject(Control control) const;
  void showSchemes(bool tilt, bool wheel);
  void trackGrips();
  bool gripped(Control control) const;
  float wheelPointerAngle(glm::vec2 p) const;
  float steerWheel(float dt);
  void placeMarker();

  eng::Ref<VehicleController> vehicle_;
  float throttle_ = 0, brake_ = 0, handbrake_ = 0, steer_ = 0;
  float wheelAngle_ = 0;
  std::vector<Grip> grips_;
};

/// Assists for the tilt and wheel schemes, kept in the preferences ("Assist.TiltCentre",
/// "Assist.TiltDeadZone", "Assist.AutoAccelerate"), so the next run starts with them. The
/// controls read them every frame; a settings screen changes them through the calls below.
struct TouchAssists {
  float tiltCentre = 0.f;       ///< degrees of sideways tilt that steer straight, + to the right
  float tiltDeadZone = 0.f;     ///< degrees either side of the centre that steer nothing
  bool autoAccelerate = false;  ///< tilt and wheel schemes: the gas is held unless braking
  static constexpr float kMaxTiltDeadZone = 30.f;
};
/// The assists as stored (all off, centre level, on a first run).
TouchAssists touchAssists(eng::Engine& engine);
/// The device's present sideways tilt (Input::acceleration) becomes the centre.
void calibrateTilt(eng::Engine& engine);
/// Clamped to 0..TouchAssists::kMaxTiltDeadZone degrees.
void setTiltDeadZone(eng::Engine& engine, float degrees);
void setAutoAccelerate(eng::Engine& engine, bool on);

/// What a dashboard display shows, as a game's dashboard model fills it each frame.
struct DashboardReadout {
  float RPM = 0;
  float KMH = 0;
  int direction = 1;   ///< 1 forward, -1 reverse selected (a change under way: its target)
  float Gear = 0;      ///< -1 reverse, 0 first forward gear, ...
  bool NGear = false;  ///< a gear change is in progress
  /// The lever, VehicleController::gearSelector(): the one gear every display shows.
  GearSelector lever = GearSelector::Drive;
  bool ABS = false, ESP = false;
  bool Park = false;  ///< the handbrake is pulled
  bool Headlights = false;
  IndicatorMode indicators = IndicatorMode::Off;
};

/// Implemented by the component a DashboardDisplay reads (the game's dashboard model).
class DashboardSource {
 public:
  virtual ~DashboardSource() = default;
  virtual DashboardReadout dashboardReadout() const = 0;
};

/// Registers "MobileButtons", "DashboardDisplay" and "DialScale".
void registerVehicleUiComponents(eng::Registry& registry);

}  // namespace vehiclekit
