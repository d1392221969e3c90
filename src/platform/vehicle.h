/// The vehicle package as game code sees it: VehicleController on a vehicle root (with a
/// Rigidbody), one VehicleWheel per wheel child, VehicleSounds, ChaseCamera, the run's
/// VehicleSettings and the VehicleHooks through which a game adapts the package. No Bullet types;
/// main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio_source.h"
#include "platform/component.h"
#include "platform/handle.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/reflect.h"
#include "platform/render.h"

namespace eng {
class Engine;
}  // namespace eng

namespace vehiclekit {

class VehiclePhysics;
class VehicleController;
class VehicleWheel;
struct VehicleTuning;

enum class IndicatorMode { Off, Right, Left, All };
enum class EngineState { Off, Starting, Running };
/// Where the gear lever stands: park, reverse or drive (every forward gear).
enum class GearSelector { Park, Reverse, Drive };

// ---------------------------------------------------------------------------------------------
// Extension points. A game installs one set per engine before its vehicles are created; every
// member may be empty, and an empty member means the package's own behaviour.

struct VehicleHooks {
  /// Each physics step of an enabled vehicle, per wheel, after the wheel read this step's contact
  /// and before the package's own wheel work.
  std::function<void(VehicleWheel&)> onWheelStepped;
  /// Each physics step while a trigger overlaps / a collision persists with a wheel's object.
  std::function<void(VehicleWheel&, eng::GameObject& other)> onWheelTriggerStay;
  std::function<void(VehicleWheel&, eng::GameObject& other)> onWheelCollisionStay;
  /// When a VehicleController is enabled (every vehicle; the hook decides which ones matter).
  std::function<void(VehicleController&)> onVehicleEnabled;
  /// Every volume the package sets on a vehicle sound source passes through here (skid sources
  /// only at creation). Empty: volumes are used as asked.
  std::function<float(float requestedVolume)> soundVolumeGate;
  /// Index into ChaseCamera::cars for the camera's target, asked once when the camera is created.
  std::function<int()> chaseCameraTargetIndex;
  /// When a vehicle with VehicleSounds hits something hard enough to be heard: `speedChange` is
  /// what the hit did to its speed, in m/s (0.5 a tap, 6 and more a crash).
  std::function<void(VehicleController&, float speedChange)> onVehicleHit;
};

/// Stores the hooks in engine.services(); replaces any earlier set.
void installVehicleHooks(eng::Engine& engine, VehicleHooks hooks);
/// The engine's hooks, or null when none were installed.
const VehicleHooks* vehicleHooks(const eng::Engine& engine);
/// The driver's controls as one physics step of a vehicle takes them. The package reads pedals in
/// 255ths of their travel and steering in 127ths of full lock, so a recorded run can hold exactly
/// what each step read.
struct DriverInput {
  std::uint8_t throttle = 0, brake = 0, handbrake = 0;
  std::int8_t steer = 0;  ///< -127 full left .. +127 full right
  bool boost = false;
  /// Which values came from on/off controls (keys, on-screen buttons), which the vehicle eases in
  /// and out at the tuning's ramps; the others act as they read.
  bool easedThrottle = false, easedBrake = false, easedSteer = false;
  bool operator==(const DriverInput&) const = default;
};

/// Sees, and may change, the DriverInput of each physics step of every vehicle that takes a
/// driver's input (controllable, not AI-driven, not isMainMenu), just before the step uses it: a
/// run recorder listens, a replay puts back what was recorded. One per engine, kept in its
/// services; an empty function removes it.
using DriverInputTap = std::function<void(VehicleController&, DriverInput&)>;
void setDriverInputTap(eng::Engine& engine, DriverInputTap tap);

/// `volume` through the engine's sound gate (unchanged without one).
float gateVolume(const eng::Engine& engine, float volume);

// ---------------------------------------------------------------------------------------------
// Settings: one process-wide object, loaded once per run from assets/vehicle-settings.json.

enum class ControllerType { Keyboard, Mobile };  ///< "keyboard", "mobile"
enum class InterfaceType { None, Dashboard };    ///< "none", "dashboard"

struct VehicleSettings {
  ControllerType controllerType = ControllerType::Mobile;
  InterfaceType interfaceType = InterfaceType::Dashboard;
  bool tiltSteering = false;    ///< steer by the device's sideways acceleration
  bool wheelSteering = false;   ///< steer with an on-screen wheel (both off: arrow buttons)
  float tiltSensitivity = 2.f;  ///< steer per g of sideways acceleration

  /// The run's settings, from <assets>/vehicle-settings.json of the engine's assets folder, or
  /// without an engine of Engine::runAssetsDir(). Loaded once and held while that folder stays the
  /// same. A missing or malformed file logs one "VEHICLE: ..." line and leaves the defaults.
  static VehicleSettings& instance(const eng::Engine& engine);
  static VehicleSettings& instance();
  /// Parses a settings file; false (with `error` set) when missing or malformed.
  static bool parse(const std::filesystem::path& file, VehicleSettings& out, std::string& error);
  /// Tests: forget the loaded settings so the next instance() loads again.
  static void reset();
};

// ---------------------------------------------------------------------------------------------

/// Which of VehicleController::setInput's values come from on/off controls (on-screen buttons):
/// the vehicle eases those in and out as it does keys. The rest (an on-screen wheel, tilt, an AI
/// driver) act as given.
struct OnOffInputs {
  bool pedals = false;
  bool steer = false;
};

/// One drivable vehicle. Needs a Rigidbody on its object and its VehicleWheels, children of it,
/// listed in `wheels` in the order of the tuning's wheels (front left, front right, rear left, rear
/// right for four). The named tuning ("hatchback", "sedan", "suv", "pickup", "sports_car") is the
/// one home of the vehicle's numbers: at creation the controller gives the Rigidbody the tuning's
/// mass and each wheel its geometry and its place, so scene data gives neither (a Rigidbody mass or
/// a wheel's position is refused). Bad data logs "VEHICLE: <object path>: field <name>: <problem>"
/// and leaves the vehicle disabled (valid() false). Switching the body kinematic stops the vehicle
/// where it is.
class VehicleController : public eng::Component {
 public:
  VehicleController();
  ~VehicleController() override;
  static void reflect(eng::TypeBuilder<VehicleController>& t);
  /// The data check run for scene and prefab files (TypeInfo::validate) and again at start.
  static bool validate(const VehicleController& c, std::string& error);

  // Scene fields used by game code.
  float busFuel = 1000;     ///< starting fuel, read by the game's dashboard
  bool isMainMenu = false;  ///< a showcase vehicle: not attached to controls or dashboard

  /// False until start, and for bad data (problem() says why).
  bool valid() const { return physics_ != nullptr; }
  const std::string& problem() const { return problem_; }
  const std::string& tuningName() const { return tuning_; }
  /// In `wheels` order, built at each call; a wheel whose object or component was destroyed is
  /// null in its place. Do not keep the pointers beyond the frame.
  std::vector<VehicleWheel*> wheels() const;
  eng::Rigidbody* rigidbody() const;

  // Who drives.
  bool canControl() const { return canControl_; }
  void setCanControl(bool on);
  bool aiDriven() const { return aiDriven_; }
  void setAiDriven(bool on);
  /// The vehicle reads the "Horizontal", "Vertical" and "Handbrake" axes itself while it can be
  /// controlled, is not AI-driven, not isMainMenu and `keyboardInput` is set. An axis that reads
  /// only 0 or full (keys) has its gas and steering eased in and out at the tuning's rates; one
  /// that passes through the values between (a stick, a trigger) acts as it reads.
  bool keyboardInput() const { return keyboardInput_; }
  void setKeyboardInput(bool on) { keyboardInput_ = on; }
  /// Held until replaced; added to the keyboard axes. Values are clamped (throttle, brake,
  /// handbrake 0..1; steer -1 left .. +1 right).
  void setInput(float throttle, float brake, float handbrake, float steer, OnOffInputs onOff = {});
  void setBoost(bool held);

  // Engine and gears.
  EngineState engineState() const;
  /// Running -> stopped, stopped -> starting (then running); nothing while starting.
  void toggleEngine();
  void startEngine();
  void stopEngine();
  bool semiAutomatic() const;
  void setSemiAutomatic(bool on);
  /// Starts the timed sequence "ChangingGear": changes to `target` (-1 reverse, 0 first forward
  /// gear, 1 the second...; clamped to the gearbox) and waits until the change is done.
  void startGearChange(int target);
  /// Drive: as startGearChange(0), except that a forward gear already engaged or under way is
  /// kept, so selecting drive while moving does not drop back to first.
  void startDrive();
  int currentGear() const;  ///< -1 reverse, 0 first forward gear, ...
  bool changingGear() const;
  /// The road speed below which park engages. Like an automatic's parking lock, park refuses to
  /// engage while the vehicle moves faster.
  static constexpr float kParkMaxKmh = 0.5f;
  /// The vehicle stands still enough for park: speedKmh() below kParkMaxKmh.
  bool canEngagePark() const;
  /// Engages park at once (no drive; the vehicle is held) when canEngagePark(); otherwise changes
  /// nothing and answers false. Any gear change leaves park.
  bool shiftToPark();
  /// The lever as the gearbox stands (a change under way counts as its target): the one gear
  /// every display shows. Drive before the physics exists.
  GearSelector gearSelector() const;

  // Assists.
  bool abs() const;
  void setAbs(bool on);
  bool esp() const;
  void setEsp(bool on);
  bool tcs() const;
  void setTcs(bool on);
  bool steeringAssist() const;
  void setSteeringAssist(bool on);
  bool absActing() const;
  bool espActing() const;

  // Lights.
  bool lowBeam() const { return lowBeam_; }
  void setLowBeam(bool on) { lowBeam_ = on; }
  bool highBeam() const { return highBeam_; }
  void setHighBeam(bool on) { highBeam_ = on; }
  IndicatorMode indicators() const { return indicators_; }
  void setIndicators(IndicatorMode mode) { indicators_ = mode; }

  // Readouts of the last physics step.
  float engineRPM() const;
  float speedKmh() const;
  float forwardSpeed() const;   ///< m/s along +z of the vehicle, negative backwards
  int direction() const;        ///< 1 forward, -1 reverse selected
  float throttleInput() const;  ///< 0..1, the pedal that drives
  float brakeInput() const;
  float handbrakeInput() const;
  float steerInput() const;  ///< -1..1 as the car steers by it, after easing
  /// Degrees the steered wheels stand at, + right: the input times the lock, reached at the
  /// tuning's steering rate, so it lags a sudden input.
  float steerAngleDeg() const;
  bool hasBoost() const;
  bool hasTurbo() const;
  float turboBoost() const;   ///< 0..30
  float boostAmount() const;  ///< 0..100

  // Figures of the tuning (with the scene's caps) that a driver plans with; 0 while not valid.
  /// Full steering lock in degrees at `speed` m/s: it narrows as the speed grows.
  float steerLockDeg(float speed) const;
  /// Metres a full brake takes from 50 km/h: the longest the tuning allows itself.
  float brakingDistance50() const;

  /// Places the vehicle at rest at a pose (world), wheels and gears reset.
  void teleport(glm::vec3 position, glm::quat rotation);

  /// The Bullet-side vehicle, for package code and tests; null when not valid.
  VehiclePhysics* physics() const { return physics_.get(); }
  /// As physics(), but null as soon as the Rigidbody's Bullet body is gone or was replaced.
  VehiclePhysics* alive() const;

 protected:
  void awake() override;
  void onEnable() override;
  void start() override;
  void onDisable() override;
  void onDestroy() override;
  void fixedUpdate() override;
  void lateUpdate() override;

 private:
  friend class VehicleWheel;
  bool build();
  void teardown();
  void fail(const std::string& what);
  /// One axis's presses: a press runs from the axis leaving 0 to its next leaving 0, and one that
  /// has read a value between 0 and full came from an analogue source.
  struct AxisPress {
    bool pressed = false, analogue = false, seen = false;
  };
  /// Feeds an axis's value of this step; true while its press is an on/off one (keys).
  static bool onOffPress(AxisPress& press, float value);
  /// Hands the physics this step's input: the keyboard axes and setInput's values, the larger
  /// pedal and the sum of the steering, each eased when an on/off source gives it.
  void feedPhysics();
  void findLamps();
  void updateLights();
  void applyAssists();
  /// The tuning's mass to the Rigidbody, and to each wheel its geometry and its place at rest.
  void takeTuning(const VehicleTuning& tuning);
  /// The package's timed gear change: asks for the gear (unless `keepForward` and a forward gear
  /// is selected), then waits until it has engaged.
  eng::Routine ChangingGear(int target, bool keepForward);

  // Scene fields.
  std::string tuning_ = "sedan";
  float torqueScale_ = 1, gripScale_ = 1, brakeScale_ = 1;
  float maxSteerDeg_ = 0;  ///< 0: the tuning's full lock
  bool canControl_ = true;
  bool aiDriven_ = false;
  bool engineRunningAtStart_ = true;
  bool keyboardInput_ = true;
  std::vector<eng::Ref<VehicleWheel>> wheels_;
  bool lowBeam_ = false, highBeam_ = false;
  IndicatorMode indicators_ = IndicatorMode::Off;
  bool abs_ = true, esp_ = true, tcs_ = true, steeringAssist_ = false, semiAutomatic_ = false;

  enum class LampRole { Head, Brake, Reverse, Left, Right };
  struct Lamp {
    eng::Ref<eng::MeshRenderer> renderer;
    eng::Ref<eng::Light> light;
    LampRole role;
  };
  std::vector<Lamp> lamps_;
  std::vector<eng::Ref<VehicleWheel>> wheelList_;  // the wheels_ set at awake; index = wheel
  std::unique_ptr<VehicleTuning> stock_;           // the tuning as its file gives it, read at awake
  // The collider under each wheel after the last vehicle step, taken while Bullet's object was
  // alive; a Ref because the collider may be switched off or destroyed before the next step.
  std::vector<eng::Ref<eng::Collider>> contacts_;
  std::unique_ptr<VehiclePhysics> physics_;
  std::string problem_;
  bool started_ = false;
  float throttle_ = 0, brake_ = 0, handbrake_ = 0, steer_ = 0;
  OnOffInputs onOff_;
  bool boost_ = false;
  AxisPress vertical_, horizontal_;
  const void* body_ = nullptr;  // the Bullet body the physics drives, to notice a new one
  eng::Ref<eng::Rigidbody> rb_;
};

/// One wheel, on a child object of the vehicle. Its geometry is its tuning wheel's: the controller
/// gives it at creation and places the object at the wheel centre with the spring at its rest
/// length; the object then follows suspension, steering and spin. Scene data gives it none of
/// these (the old fields are refused, naming the tuning). It carries a small trigger sphere so
/// that triggers see the wheel.
class VehicleWheel : public eng::Component {
 public:
  VehicleWheel() = default;
  ~VehicleWheel() override;
  static void reflect(eng::TypeBuilder<VehicleWheel>& t);

  bool isParked = false;  ///< the game's parking flag; the package never changes it

  float radius() const { return radius_; }
  float width() const { return width_; }
  /// The spring's rest length (the tuning's own, or its suspensionRestLength).
  float suspensionLength() const { return suspensionLength_; }
  bool steered() const { return steered_; }
  bool driven() const { return driven_; }
  bool handbrake() const { return handbrake_; }
  /// Where the wheel centre sits at rest, in the vehicle root's frame (from the tuning).
  glm::vec3 restPosition() const { return restPosition_; }

  /// The contact read at the start of this physics step (the result of the last one).
  bool grounded() const { return grounded_; }
  /// The scene object of the collider under the wheel; null when not grounded, not a scene
  /// collider, or when that collider was switched off or destroyed since. Valid for this frame
  /// only.
  eng::GameObject* contactObject() const { return contact_.get(); }
  float slipRatio() const { return slip_; }
  float sideSlip() const { return sideSlip_; }  ///< m/s sideways at the contact
  float spin() const { return spin_; }          ///< rad/s

  VehicleController* controller() const { return controller_.get(); }
  int index() const { return index_; }

 protected:
  void awake() override;
  void fixedUpdate() override;
  void lateUpdate() override;
  void onTriggerStay(eng::Collider& other) override;
  void onCollisionStay(const eng::Collision& collision) override;

 private:
  friend class VehicleController;
  /// Places the wheel's object at its hub as the last physics step left it.
  void followHub();
  float radius_ = 0.33f, width_ = 0.22f, suspensionLength_ = 0.3f;
  bool steered_ = false, driven_ = false, handbrake_ = false;

  eng::Ref<VehicleController> controller_;
  int index_ = -1;
  glm::vec3 restPosition_{0.f};
  glm::quat restRotation_{1.f, 0.f, 0.f, 0.f};
  bool grounded_ = false;
  eng::Ref<eng::GameObject> contact_;
  float slip_ = 0, sideSlip_ = 0, spin_ = 0;
};

/// Engine, start, gear, reverse, wind, brake, crash, boost, turbo and skid sounds of the vehicle it
/// sits on (same object as the VehicleController). It creates its own spatial AudioSources on
/// child objects at creation; every volume goes through the hooks' sound gate.
class VehicleSounds : public eng::Component {
 public:
  enum class Slot {
    EngineOn,
    EngineOff,
    EngineIdle,
    Start,
    GearShift,
    Reverse,
    Wind,
    Brake,
    Crash,
    Boost,
    Turbo,
    Count
  };
  static void reflect(eng::TypeBuilder<VehicleSounds>& t);

  float engineVolume = 0.7f, idleVolume = 0.5f, startVolume = 0.8f, gearVolume = 0.5f,
        reverseVolume = 0.4f, windVolume = 0.35f, brakeVolume = 0.4f, crashVolume = 0.9f,
        boostVolume = 0.6f, turboVolume = 0.35f, skidVolume = 0.6f;
  float minPitch = 0.6f, maxPitch = 2.2f;  ///< engine pitch from idle to the rev limiter

  eng::AudioSource* source(Slot slot) const;
  eng::AudioSource* skidSource(int wheel) const;  ///< one per wheel; null out of range
  int skidCount() const { return static_cast<int>(skid_.size()); }

 protected:
  void awake() override;
  void update() override;
  void onCollisionEnter(const eng::Collision& collision) override;

 private:
  eng::AudioSource* makeSource(const char* name, const char* clip, bool loop, float volume,
                               bool gated);
  void setGated(eng::AudioSource* s, float volume);

  eng::Ref<VehicleController> controller_;
  eng::Ref<eng::AudioSource> slots_[static_cast<int>(Slot::Count)];
  std::vector<eng::Ref<eng::AudioSource>> skid_;
  EngineState lastEngine_ = EngineState::Off;
  int lastGear_ = 0;
  bool lastChanging_ = false;
};

enum class ChaseView { ThirdPerson, FirstPerson, Wheel, Fixed };

/// The following camera. At creation it takes the Camera of its children and targets
/// cars[hooks.chaseCameraTargetIndex()] (out of range: cars[0], with one log line); only without a
/// target does it look for the first VehicleController. Follows in late update.
class ChaseCamera : public eng::Component {
 public:
  static void reflect(eng::TypeBuilder<ChaseCamera>& t);

  std::vector<eng::Ref<eng::GameObject>> cars;  ///< the scene's selectable vehicles
  float distance = 6.f, height = 2.2f, lookHeight = 1.f;
  float followSharpness = 6.f;  ///< 1/s; higher follows more tightly
  float fieldOfView = 60.f;

  eng::GameObject* target() const { return target_.get(); }
  void setTarget(eng::GameObject* car) { target_ = car; }
  eng::Camera* camera() const { return camera_.get(); }
  ChaseView view() const { return view_; }
  void setView(ChaseView v);
  /// Third person -> first person -> wheel -> fixed -> third person.
  void nextView();

 protected:
  void awake() override;
  void start() override;
  void lateUpdate() override;

 private:
  void findTarget();
  void snap();

  eng::Ref<eng::GameObject> target_;
  eng::Ref<eng::Camera> camera_;
  ChaseView view_ = ChaseView::ThirdPerson;
  glm::vec3 fixedPoint_{0.f};
  bool snapped_ = false;
};

/// Registers "VehicleController", "VehicleWheel", "VehicleSounds" and "ChaseCamera".
void registerVehicleComponents(eng::Registry& registry);

}  // namespace vehiclekit
