/// One drivable vehicle on Bullet's raycast vehicle: pedals, steering, engine, gearbox, tyres with
/// wheel spin, ABS/ESP/TCS, standstill hold, anti-roll, lights. The world steps it: every internal
/// fixed step of stepSimulation runs this vehicle. The world must outlive it; a borrowed chassis
/// too.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "platform/vehicle.h"
#include "vehiclekit/drivetrain.h"
#include "vehiclekit/gearbox.h"
#include "vehiclekit/vehicle_tuning.h"
#include "vehiclekit/wheel_raycaster.h"

namespace vehiclekit {

/// Held until replaced. Values outside their range are clamped.
struct VehicleInput {
  float throttle = 0;   ///< 0..1
  float brake = 0;      ///< 0..1
  float handbrake = 0;  ///< 0..1
  float steer = 0;      ///< -1 full left .. +1 full right
  bool boost = false;   ///< burn boost while held (vehicles with boost)
  /// The value comes from an on/off source (a key, an on-screen button): the vehicle eases it in
  /// and out at its tuning's ramp rates instead of acting on the jump.
  bool onOffThrottle = false, onOffBrake = false, onOffSteer = false;
};

struct WheelState {
  bool grounded = false;
  /// The collision object under the wheel in the last step; null when not grounded. Borrowed,
  /// and valid only during that step: the world may free it as soon as the step returns (a
  /// collider switched off or destroyed). Keep what it stands for through the contact listener.
  const btCollisionObject* contactObject = nullptr;
  float spin = 0;         ///< rad/s, + rolls forward
  float angle = 0;        ///< accumulated spin angle (rad), for drawing
  float slipRatio = 0;    ///< (wheel speed - ground speed) / ground speed; -1 locked
  float load = 0;         ///< suspension force (N)
  float steerAngle = 0;   ///< rad, + to the right
  float brakeTorque = 0;  ///< applied in the last step after ABS/ESP (N m)
  float driveTorque = 0;  ///< applied in the last step after TCS (N m)
  float sideSlide = 0;    ///< 0 full side grip .. 1 sliding sideways (Bullet's skid info)
};

class VehiclePhysics {
 public:
  /// Creates and owns a chassis body (box raised above the centre of mass) placed at `start`.
  /// Null, with a "VEHICLE: ..." log line, when the tuning is invalid.
  static std::unique_ptr<VehiclePhysics> create(btDiscreteDynamicsWorld& world,
                                                const VehicleTuning& tuning,
                                                const btTransform& start);
  /// Drives `chassis`, which the caller owns and has added to `world`; its mass is used as is
  /// (the tuning's while it is kinematic). A static chassis is refused.
  static std::unique_ptr<VehiclePhysics> attach(btDiscreteDynamicsWorld& world,
                                                btRigidBody& chassis, const VehicleTuning& tuning);
  ~VehiclePhysics();
  VehiclePhysics(const VehiclePhysics&) = delete;
  VehiclePhysics& operator=(const VehiclePhysics&) = delete;

  // Driving input.
  void setInput(const VehicleInput& input);
  const VehicleInput& input() const { return input_; }
  /// While false, inputs are ignored (treated as released). AI drivers keep it on and feed
  /// setInput(); aiDriven is only a flag for readers such as the dashboard.
  void setCanControl(bool on) { canControl_ = on; }
  bool canControl() const { return canControl_; }
  void setAiDriven(bool on) { aiDriven_ = on; }
  bool aiDriven() const { return aiDriven_; }

  // Engine and gears.
  Drivetrain& drivetrain() { return drivetrain_; }
  const Drivetrain& drivetrain() const { return drivetrain_; }
  Gearbox& gearbox() { return gearbox_; }
  const Gearbox& gearbox() const { return gearbox_; }
  void toggleEngine() { drivetrain_.toggleEngine(); }
  void changeGear(int target) { gearbox_.changeGear(target); }
  void setSemiAutomatic(bool on) {
    gearbox_.setMode(on ? GearMode::SemiAutomatic : GearMode::Automatic);
  }
  bool semiAutomatic() const { return gearbox_.mode() == GearMode::SemiAutomatic; }
  int gear() const { return gearbox_.gear(); }
  bool changingGear() const { return gearbox_.isChangingGear(); }
  float rpm() const { return drivetrain_.rpm(); }

  // Assists: flags the driver toggles, and whether each acted in the last step.
  /// The steering assist corrects the steering towards the yaw rate the driver asks for.
  bool absEnabled = true, espEnabled = true, tcsEnabled = true, steeringAssist = false;
  bool absActing() const { return absActing_; }
  bool espActing() const { return espActing_; }
  bool tcsActing() const { return tcsActing_; }
  bool holding() const { return holding_; }  ///< the standstill hold kept the vehicle still
  /// D or R engaged with the engine running under a driver's control: with no pedal the car
  /// creeps at walking pace, and off the gas above it the engine brakes.
  bool creeping() const { return creeping_; }

  // Lights.
  bool lowBeam = false, highBeam = false;
  IndicatorMode indicators = IndicatorMode::Off;

  // Readouts.
  float forwardSpeed() const;  ///< m/s along the chassis forward axis, - when rolling backwards
  float speedKmh() const;      ///< |forwardSpeed| in km/h
  int direction() const { return gearbox_.targetGear() < 0 ? -1 : 1; }  ///< selected direction
  /// Pedal that drives, after direction mapping and the ramp of an on/off source.
  float throttleInput() const { return drive_; }
  /// Steering as the driver asks for it, -1..1, after the ramp of an on/off source.
  float steerInput() const { return steerInput_; }
  float brakeInput() const { return brakePedal_; }
  float handbrakeInput() const { return handbrake_; }
  float steerAngle() const { return steerAngle_; }  ///< rad of the steered wheels, + right
  bool hasTurbo() const { return drivetrain_.hasTurbo(); }
  bool hasBoost() const { return drivetrain_.hasBoost(); }
  float turboBoost() const { return drivetrain_.turboBoost(); }
  float boostAmount() const { return drivetrain_.boostAmount(); }

  int wheelCount() const { return static_cast<int>(wheels_.size()); }
  const WheelState& wheel(int index) const { return wheels_[index]; }
  /// Called at the end of each vehicle step, once per wheel, with that step's contactObject
  /// (null when not grounded) while it is still alive: the place to turn it into something
  /// that can be kept. Empty: none.
  using ContactListener = std::function<void(int wheel, const btCollisionObject* object)>;
  void setContactListener(ContactListener listener) { contactListener_ = std::move(listener); }
  /// Hub position and orientation (steer and spin) in the world.
  btTransform wheelTransform(int index) const;

  btRigidBody& chassis() { return *chassis_; }
  const btRigidBody& chassis() const { return *chassis_; }
  const VehicleTuning& tuning() const { return tuning_; }
  /// Full lock in radians at `speed` m/s.
  float maxSteerAngle(float speed) const;

  /// True while the chassis is static or kinematic: the vehicle then applies no forces, its
  /// wheels stop turning and its readouts show it standing.
  bool frozen() const { return frozen_; }

  /// Places the vehicle at `transform` at rest: velocities, wheel spin and hold cleared.
  void reset(const btTransform& transform);

 private:
  class Action;
  VehiclePhysics(btDiscreteDynamicsWorld& world, btRigidBody* chassis, bool ownsChassis,
                 const VehicleTuning& tuning, std::unique_ptr<btCollisionShape> shape,
                 std::unique_ptr<btCollisionShape> boxShape);
  /// What the parts of one step share: its length, the chassis's axes and velocity as the step
  /// began, the speed along its forward axis and the wheels on the ground.
  struct StepFrame {
    float dt;
    btVector3 up, fwd, linVel;
    float speed;
    int grounded;
  };
  /// Before Bullet's vehicle update: the parts below, in this order.
  void beforeBulletStep(float dt);
  int groundedWheels() const;
  void updatePedals(float dt, float speed);
  void steer(const StepFrame& f);
  /// The engine's torque at each driven wheel, through the gearbox.
  float driveTorque(const StepFrame& f);
  /// The automatic's own pull at the driven wheels: creep up to walking pace, engine braking off
  /// the gas above it. N m per driven wheel, + forwards.
  float creepTorque(const StepFrame& f, float ratio, int driven) const;
  /// ESP: fills espBrake_ and returns the share of drive it leaves.
  float stabilityControl(const StepFrame& f);
  /// Brakes, standstill hold, drive and tyre force of every wheel.
  void controlWheels(const StepFrame& f, float wheelDrive, float espDriveCut);
  void spinInAir(const StepFrame& f, int wheel, float drive, float brake);
  /// The implicit tyre solve of a wheel in contact, under ABS and TCS.
  void rollOnGround(const StepFrame& f, int wheel, float drive, float pedalBrake, float handBrake);
  void applyAntiRoll(const StepFrame& f);
  void applyResistance(const StepFrame& f);
  void afterBulletStep(float dt);
  void frozenStep();
  void settleWheelsAtRest();

  btDiscreteDynamicsWorld& world_;
  btRigidBody* chassis_;
  bool ownsChassis_;
  std::unique_ptr<btCollisionShape> shape_, boxShape_;
  VehicleTuning tuning_;
  WheelRaycaster raycaster_;
  std::unique_ptr<Action> action_;
  Drivetrain drivetrain_;
  Gearbox gearbox_;

  VehicleInput input_;
  bool frozen_ = false;
  bool canControl_ = true;
  bool aiDriven_ = false;
  bool absActing_ = false, espActing_ = false, tcsActing_ = false, holding_ = false;
  bool creeping_ = false;
  float steerInput_ = 0;  // -1..1, eased
  float driveRamp_ = 0;   // an on/off drive pedal's ramp, 0..1; the pedal is its square
  float steerAngle_ = 0;  // rad, + right
  float drive_ = 0, brakePedal_ = 0, handbrake_ = 0;  // pedals after direction mapping
  float reverseTimer_ = 0;
  float wheelbase_ = 2.5f;
  std::vector<WheelState> wheels_;
  std::vector<float> espBrake_;  // N m per wheel, this step
  ContactListener contactListener_;
};

}  // namespace vehiclekit
