#include "vehiclekit/vehicle_physics.h"

#include <algorithm>
#include <cmath>

#include "platform/log.h"

namespace vehiclekit {

namespace {

constexpr float kGravity = 9.81f;
constexpr float kAirDensity = 1.225f;
constexpr float kRadPerSToRpm = 60.0f / (2.0f * 3.14159265f);
constexpr float kHoldSpeed = 0.4f;       // m/s below which a vehicle without drive is held
constexpr float kSlipSpeedFloor = 2.0f;  // m/s; keeps slip finite near rest
constexpr float kAbsMinSpeed = 1.5f;
constexpr float kEspMinSpeed = 5.0f;
constexpr float kEspYawDeadband = 0.10f;  // rad/s
constexpr float kReverseSelectS = 0.15f;  // the brake held at rest this long selects reverse
constexpr float kCreepBand = 0.4f;        // m/s below creep speed over which its pull fades out
constexpr float kLiftOffBand = 1.5f;      // m/s above creep speed over which engine braking builds
constexpr float kLiftOffPedal = 0.1f;     // drive pedal at which engine braking has faded out

float approach(float value, float target, float maxDelta) {
  if (value < target) return std::min(target, value + maxDelta);
  return std::max(target, value - maxDelta);
}

float sgn(float v) {
  return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f);
}

/// An on/off value eased towards `target`: `inS` seconds for the whole way out from 0, `outS`
/// back; a ramp of 0 follows at once.
float ease(float value, float target, float dt, float inS, float outS) {
  const bool out = std::fabs(target) > std::fabs(value) && target * value >= 0;
  const float seconds = out ? inS : outS;
  if (seconds <= 0) return target;
  // Across the centre it comes back first, then goes out again.
  if (target * value < 0) target = 0;
  return approach(value, target, dt / seconds);
}

/// Longitudinal grip as a fraction of the peak: linear to the peak slip, then falling to the
/// locked value at slip 1. Piecewise linear so the wheel solve stays cheap and exact.
float gripFraction(float slip, float peakSlip, float locked) {
  const float a = std::fabs(slip);
  float f;
  if (a <= peakSlip)
    f = a / peakSlip;
  else if (a < 1)
    f = 1 - (1 - locked) * (a - peakSlip) / (1 - peakSlip);
  else
    f = locked;
  return slip < 0 ? -f : f;
}

struct WheelSolveIn {
  float spin, driveTorque, brakeTorque, inertia, radius;
  float groundSpeed;  // contact patch speed along the wheel's forward axis
  float effMass;      // chassis mass seen by this wheel along its forward axis
  float maxForce;     // grip peak x load
  float peakSlip, locked, dt;
};

struct WheelSolveOut {
  float force, spin, slip;
};

float spinAfter(const WheelSolveIn& in, float force) {
  const float free = in.spin + (in.driveTorque - force * in.radius) * in.dt / in.inertia;
  const float brakeDelta = in.brakeTorque * in.dt / in.inertia;
  if (std::fabs(free) <= brakeDelta) return 0;  // the brake holds the wheel: locked
  return free - sgn(free) * brakeDelta;
}

/// Implicit in both the wheel spin and the chassis speed: finds the tyre force that is consistent
/// with the slip it produces at the end of the step. An explicit update explodes at 50 Hz because
/// a tyre is far stiffer than a wheel's inertia can follow.
WheelSolveOut solveWheel(const WheelSolveIn& in) {
  const float denom = std::max(std::fabs(in.groundSpeed), kSlipSpeedFloor);
  auto slipFor = [&](float force) {
    const float w = spinAfter(in, force);
    const float v = in.groundSpeed + force * in.dt / in.effMass;
    return (w * in.radius - v) / denom;
  };
  // h(F) = F - tyre(slip(F)) is <= 0 at -maxForce and >= 0 at +maxForce.
  float lo = -in.maxForce, hi = in.maxForce;
  for (int i = 0; i < 22; ++i) {
    const float mid = 0.5f * (lo + hi);
    const float h = mid - in.maxForce * gripFraction(slipFor(mid), in.peakSlip, in.locked);
    if (h > 0)
      hi = mid;
    else
      lo = mid;
  }
  const float force = 0.5f * (lo + hi);
  return {force, spinAfter(in, force), slipFor(force)};
}

/// ABS: the highest brake pressure of `levels` that keeps the wheel's slip above -`slipLimit`
/// (short of locking); only the first, full, pressure while `on` is false. `brake` scales with the
/// level, `handBrake` does not. Sets `acted` when it eased the brake.
WheelSolveOut brakeWithAbs(WheelSolveIn& in, const std::vector<float>& levels, bool on, float brake,
                           float handBrake, float slipLimit, float groundSpeed, bool& acted) {
  WheelSolveOut out{};
  for (float level : levels) {
    in.brakeTorque = brake * level + handBrake;
    out = solveWheel(in);
    if (!on || out.slip * sgn(groundSpeed) >= -slipLimit) break;
    acted = true;
  }
  return out;
}

/// TCS: when `out` spins the wheel past `slipLimit`, the most drive torque of `levels` (shares of
/// `drive`) that keeps it below. Sets `acted` when it cut the drive.
WheelSolveOut driveWithTcs(WheelSolveIn& in, WheelSolveOut out, const std::vector<float>& levels,
                           float drive, float slipLimit, bool& acted) {
  if (out.slip * sgn(drive) <= slipLimit) return out;
  for (float level : levels) {
    in.driveTorque = drive * level;
    out = solveWheel(in);
    if (out.slip * sgn(drive) <= slipLimit) break;
  }
  acted = true;
  return out;
}

}  // namespace

/// The raycast vehicle with this vehicle's own work around each of Bullet's vehicle updates.
class VehiclePhysics::Action : public btRaycastVehicle {
 public:
  Action(const btVehicleTuning& t, btRigidBody* chassis, WheelRaycaster* caster,
         VehiclePhysics& owner)
      : btRaycastVehicle(t, chassis, caster), owner_(owner), caster_(*caster) {}

  void updateAction(btCollisionWorld* world, btScalar step) override {
    // The chassis may have left the world (its owner removed it): never touch it then.
    const auto& objects = world->getCollisionObjectArray();
    if (objects.findLinearSearch(getRigidBody()) == objects.size()) {
      for (WheelState& ws : owner_.wheels_) ws.contactObject = nullptr;
      return;
    }
    // A kinematic chassis has no inverse mass: Bullet's wheel friction would divide by zero.
    if (getRigidBody()->getInvMass() <= 0) {
      owner_.frozenStep();
      return;
    }
    owner_.frozen_ = false;
    owner_.beforeBulletStep(static_cast<float>(step));
    caster_.beginStep();
    updateVehicle(step);
    owner_.afterBulletStep(static_cast<float>(step));
  }

 private:
  VehiclePhysics& owner_;
  WheelRaycaster& caster_;
};

std::unique_ptr<VehiclePhysics> VehiclePhysics::create(btDiscreteDynamicsWorld& world,
                                                       const VehicleTuning& tuning,
                                                       const btTransform& start) {
  if (std::string err = validateTuning(tuning); !err.empty()) {
    eng::Log::error(err);
    return nullptr;
  }
  const Vec3f& h = tuning.halfExtents;
  auto box = std::make_unique<btBoxShape>(btVector3(h.x, h.y, h.z));
  auto compound = std::make_unique<btCompoundShape>();
  btTransform lift = btTransform::getIdentity();
  lift.setOrigin(btVector3(0, tuning.shapeLiftY, 0));
  compound->addChildShape(lift, box.get());
  btVector3 inertia(0, 0, 0);
  compound->calculateLocalInertia(tuning.massKg, inertia);
  btRigidBody::btRigidBodyConstructionInfo info(tuning.massKg, nullptr, compound.get(), inertia);
  info.m_startWorldTransform = start;
  info.m_friction = 0.5f;
  auto* body = new btRigidBody(info);
  world.addRigidBody(body);
  return std::unique_ptr<VehiclePhysics>(
      new VehiclePhysics(world, body, true, tuning, std::move(compound), std::move(box)));
}

std::unique_ptr<VehiclePhysics> VehiclePhysics::attach(btDiscreteDynamicsWorld& world,
                                                       btRigidBody& chassis,
                                                       const VehicleTuning& tuning) {
  if (std::string err = validateTuning(tuning); !err.empty()) {
    eng::Log::error(err);
    return nullptr;
  }
  if (chassis.getInvMass() <= 0 && !chassis.isKinematicObject()) {
    eng::Log::error("VEHICLE: tuning '" + tuning.name +
                    "': the chassis body must be dynamic (mass > 0); give it a mass");
    return nullptr;
  }
  return std::unique_ptr<VehiclePhysics>(
      new VehiclePhysics(world, &chassis, false, tuning, nullptr, nullptr));
}

VehiclePhysics::VehiclePhysics(btDiscreteDynamicsWorld& world, btRigidBody* chassis,
                               bool ownsChassis, const VehicleTuning& tuning,
                               std::unique_ptr<btCollisionShape> shape,
                               std::unique_ptr<btCollisionShape> boxShape)
    : world_(world),
      chassis_(chassis),
      ownsChassis_(ownsChassis),
      shape_(std::move(shape)),
      boxShape_(std::move(boxShape)),
      tuning_(tuning),
      raycaster_(world, chassis),
      drivetrain_(tuning),
      gearbox_(tuning) {
  // An action does not wake a sleeping body, so the chassis must never sleep.
  chassis_->setActivationState(DISABLE_DEACTIVATION);
  // A kinematic chassis (a vehicle on show, or frozen) has no mass of its own yet.
  const float mass = chassis_->getInvMass() > 0 ? 1.0f / chassis_->getInvMass() : tuning.massKg;
  btRaycastVehicle::btVehicleTuning bt;
  // Bullet's suspension constants are per unit of chassis mass.
  bt.m_suspensionStiffness = tuning.springRate / mass;
  bt.m_suspensionCompression = tuning.damperCompression / mass;
  bt.m_suspensionDamping = tuning.damperRelaxation / mass;
  bt.m_maxSuspensionTravelCm = tuning.suspensionTravel * 100;
  bt.m_maxSuspensionForce = tuning.maxSuspensionForce;
  bt.m_frictionSlip = tuning.gripPeak;
  action_ = std::make_unique<Action>(bt, chassis_, &raycaster_, *this);
  action_->setCoordinateSystem(0, 1, 2);
  const btVector3 down(0, -1, 0), axle(-1, 0, 0);  // Bullet's forward is up x axle: +z
  for (const WheelDef& w : tuning.wheels) {
    btWheelInfo& info =
        action_->addWheel(btVector3(w.connection.x, w.connection.y, w.connection.z), down, axle,
                          w.suspensionLength > 0 ? w.suspensionLength : tuning.suspensionRestLength,
                          w.radius, bt, w.steered);
    info.m_rollInfluence = tuning.rollInfluence;
  }
  settleWheelsAtRest();
  wheels_.resize(tuning.wheels.size());
  espBrake_.resize(tuning.wheels.size());
  const auto& front = tuning.wheels.front().connection;
  const auto& rear = tuning.wheels.back().connection;
  wheelbase_ = std::max(0.5f, std::fabs(rear.z - front.z));
  world_.addAction(action_.get());
}

VehiclePhysics::~VehiclePhysics() {
  world_.removeAction(action_.get());
  action_.reset();
  if (ownsChassis_) {
    world_.removeRigidBody(chassis_);
    delete chassis_;
  }
}

void VehiclePhysics::setInput(const VehicleInput& in) {
  input_.throttle = std::clamp(std::isfinite(in.throttle) ? in.throttle : 0.0f, 0.0f, 1.0f);
  input_.brake = std::clamp(std::isfinite(in.brake) ? in.brake : 0.0f, 0.0f, 1.0f);
  input_.handbrake = std::clamp(std::isfinite(in.handbrake) ? in.handbrake : 0.0f, 0.0f, 1.0f);
  input_.steer = std::clamp(std::isfinite(in.steer) ? in.steer : 0.0f, -1.0f, 1.0f);
  input_.boost = in.boost;
  input_.onOffThrottle = in.onOffThrottle;
  input_.onOffBrake = in.onOffBrake;
  input_.onOffSteer = in.onOffSteer;
}

float VehiclePhysics::forwardSpeed() const {
  const btVector3 fwd = chassis_->getWorldTransform().getBasis().getColumn(2);
  return static_cast<float>(chassis_->getLinearVelocity().dot(fwd));
}

float VehiclePhysics::speedKmh() const {
  return std::fabs(forwardSpeed()) * 3.6f;
}

float VehiclePhysics::maxSteerAngle(float speed) const {
  const float a = std::clamp(std::fabs(speed) * 3.6f / tuning_.steerFadeKmh, 0.0f, 1.0f);
  const float deg = tuning_.maxSteerLowDeg + a * (tuning_.maxSteerHighDeg - tuning_.maxSteerLowDeg);
  return deg * 3.14159265f / 180.0f;
}

void VehiclePhysics::updatePedals(float dt, float speed) {
  const VehicleInput in = canControl_ ? input_ : VehicleInput{};
  handbrake_ = in.handbrake;
  const bool automatic = gearbox_.mode() == GearMode::Automatic && !gearbox_.inPark();
  // Automatic: in reverse the pedals swap roles. The brake acts as pressed.
  const bool swap = automatic && gearbox_.targetGear() < 0;
  brakePedal_ = swap ? in.throttle : in.brake;
  // In park nothing drives and the brake pedal only brakes; the standstill hold keeps the car.
  float drive = gearbox_.inPark() ? 0.f : (swap ? in.brake : in.throttle);
  if (swap ? in.onOffBrake : in.onOffThrottle) {
    // A drive pedal from an on/off source builds up along a progressive curve, so a tap is a
    // short push and a held key all the gas. It starts again from released once a change of
    // direction has engaged, so a key held through the change sets off at creep.
    const bool turning = gearbox_.isChangingGear() && (gearbox_.gear() < 0) != swap;
    driveRamp_ = ease(driveRamp_, turning ? 0.f : drive, dt, tuning_.throttleRampInS,
                      tuning_.throttleRampOutS);
    drive = driveRamp_ * driveRamp_;
  } else {
    driveRamp_ = std::sqrt(drive);
  }
  drive_ = drive;
  if (!automatic) {
    reverseTimer_ = 0;
    return;
  }
  // The brake pedal held at rest selects the other direction.
  const bool wantsFlip = std::fabs(speed) < 0.5f && brakePedal_ > 0.1f && drive_ < 0.05f;
  reverseTimer_ = wantsFlip ? reverseTimer_ + dt : 0;
  if (reverseTimer_ >= kReverseSelectS - 1e-4f) {  // summed fixed steps fall a hair short
    gearbox_.changeGear(swap ? 0 : -1);
    reverseTimer_ = 0;
  }
}

void VehiclePhysics::beforeBulletStep(float dt) {
  // Every part reads the chassis as it was when the step began; the impulses of the anti-roll bars
  // and of drag go in last.
  const btMatrix3x3& basis = chassis_->getWorldTransform().getBasis();
  const btVector3 linVel = chassis_->getLinearVelocity();
  const StepFrame f{dt,
                    basis.getColumn(1),
                    basis.getColumn(2),
                    linVel,
                    static_cast<float>(linVel.dot(basis.getColumn(2))),
                    groundedWheels()};

  updatePedals(dt, f.speed);
  gearbox_.step(dt);
  steer(f);
  creeping_ = canControl_ && drivetrain_.running() && gearbox_.ratio() != 0;
  const float wheelDrive = driveTorque(f);
  // At rest with no drive the wheels are held, unless the automatic creeps away: then only a
  // brake holds it.
  const bool braked = brakePedal_ > 0.02f || handbrake_ > 0.02f;
  holding_ =
      f.grounded > 0 && std::fabs(f.speed) < kHoldSpeed && drive_ < 0.02f && (!creeping_ || braked);
  const float espDriveCut = stabilityControl(f);
  controlWheels(f, wheelDrive, espDriveCut);
  applyAntiRoll(f);
  applyResistance(f);
}

int VehiclePhysics::groundedWheels() const {
  int grounded = 0;
  for (int i = 0; i < wheelCount(); ++i)
    if (action_->getWheelInfo(i).m_raycastInfo.m_isInContact) ++grounded;
  return grounded;
}

void VehiclePhysics::steer(const StepFrame& f) {
  // Lock shrinks with speed; the assist steers into a sideways slide.
  const float maxSteer = maxSteerAngle(f.speed);
  const float wanted = canControl_ ? input_.steer : 0.0f;
  steerInput_ = canControl_ && input_.onOffSteer
                    ? ease(steerInput_, wanted, f.dt, tuning_.steerRampInS, tuning_.steerRampOutS)
                    : wanted;
  float target = steerInput_ * maxSteer;
  if (steeringAssist && f.speed > 3.0f) {
    // Steer so the body yaws as the driver's steering asks: counter-steer when
    // the tail steps out. Catching a slide may need more angle than the speed limit allows.
    const float yaw = static_cast<float>(chassis_->getAngularVelocity().dot(f.up));
    const float yawRef = f.speed * std::tan(target) / wheelbase_;
    const float fullLock = tuning_.maxSteerLowDeg * 3.14159265f / 180;
    target = std::clamp(target - 0.1f * (yaw - yawRef), -fullLock, fullLock);
  }
  steerAngle_ = approach(steerAngle_, target, tuning_.steerRateDegPerS * 3.14159265f / 180 * f.dt);
  for (int i = 0; i < wheelCount(); ++i)
    action_->setSteeringValue(tuning_.wheels[i].steered ? steerAngle_ : 0, i);
}

float VehiclePhysics::driveTorque(const StepFrame& f) {
  // The engine sees the driven wheels' mean spin through the gearbox.
  int driven = 0;
  float drivenSpin = 0;
  for (int i = 0; i < wheelCount(); ++i)
    if (tuning_.wheels[i].driven) {
      ++driven;
      drivenSpin += wheels_[i].spin;
    }
  drivenSpin /= std::max(driven, 1);

  float ratio = gearbox_.ratio();
  const bool engaged = ratio != 0;
  if (engaged) {
    gearbox_.autoShift(drivenSpin * ratio * kRadPerSToRpm);
    ratio = gearbox_.ratio();
  }
  const float wheelRpm = drivenSpin * ratio * kRadPerSToRpm;
  const float engineTorque =
      drivetrain_.step(f.dt, drive_, ratio != 0, wheelRpm, canControl_ && input_.boost);
  float wheelDrive = engineTorque * ratio / std::max(driven, 1);
  if (engineTorque > 0) wheelDrive *= tuning_.drivelineEfficiency;
  if (ratio < 0 && engineTorque > 0) {
    // Reverse is for manoeuvring: drive fades out over the last 3 km/h below the limit.
    const float back = std::max(0.0f, -f.speed) * 3.6f;
    wheelDrive *= std::clamp((tuning_.maxReverseKmh - back) / 3.0f, 0.0f, 1.0f);
  }
  if (creeping_) wheelDrive += creepTorque(f, ratio, driven);
  return wheelDrive;
}

float VehiclePhysics::creepTorque(const StepFrame& f, float ratio, int driven) const {
  // Speeds along the engaged direction. The converter pulls up to walking pace (harder the
  // further below it, so a car rolling the wrong way is pulled back); above it, off the gas, the
  // engine holds the car back, so a released car slows down instead of coasting on.
  const float dir = ratio > 0 ? 1.0f : -1.0f;
  const float v = f.speed * dir;
  const float creep = tuning_.creepKmh / 3.6f;
  float accel = 0;
  if (creep > 0) accel = tuning_.creepAccel * std::clamp((creep - v) / kCreepBand, 0.0f, 1.0f);
  const float offGas = std::clamp(1 - drive_ / kLiftOffPedal, 0.0f, 1.0f);
  accel -= tuning_.liftOffDecel * offGas * std::clamp((v - creep) / kLiftOffBand, 0.0f, 1.0f);
  float radius = 0;
  for (const WheelDef& w : tuning_.wheels)
    if (w.driven) radius = w.radius;
  return dir * accel * tuning_.massKg * radius / static_cast<float>(std::max(driven, 1));
}

float VehiclePhysics::stabilityControl(const StepFrame& f) {
  // Compare the yaw rate with the one the steering asks for and brake one wheel to pull the body
  // back onto it; the drive is cut by the share returned.
  const int n = wheelCount();
  std::fill(espBrake_.begin(), espBrake_.end(), 0.0f);
  espActing_ = false;
  float espDriveCut = 1;
  if (espEnabled && f.speed > kEspMinSpeed && f.grounded == n && n >= 4) {
    const float yaw = static_cast<float>(chassis_->getAngularVelocity().dot(f.up));
    float yawRef = f.speed * std::tan(steerAngle_) / wheelbase_;
    const float yawLimit = 0.85f * tuning_.gripPeak * kGravity / f.speed;
    yawRef = std::clamp(yawRef, -yawLimit, yawLimit);
    const float excess = std::fabs(yaw) - std::fabs(yawRef);
    const bool sameWay = yaw * yawRef >= 0;
    const float gain = tuning_.brakeTorqueFront * 2.0f;
    if ((excess > kEspYawDeadband) || (!sameWay && std::fabs(yaw) > kEspYawDeadband)) {
      // Too much yaw: brake the outer front wheel (yaw > 0 turns right, so outer is left).
      const int outerFront = yaw > 0 ? 0 : 1;
      espBrake_[outerFront] = std::min(tuning_.brakeTorqueFront, gain * std::fabs(yaw - yawRef));
      espDriveCut = 0.3f;
      espActing_ = true;
    } else if (excess < -kEspYawDeadband && std::fabs(yawRef) > kEspYawDeadband) {
      const int innerRear = n - 2 + (yawRef > 0 ? 1 : 0);
      espBrake_[innerRear] = std::min(tuning_.brakeTorqueRear, gain * (-excess));
      espDriveCut = 0.5f;
      espActing_ = true;
    }
  }
  return espDriveCut;
}

void VehiclePhysics::controlWheels(const StepFrame& f, float wheelDrive, float espDriveCut) {
  const int n = wheelCount();
  // Manoeuvring: off the pedal at walking pace the car settles to a stop within a short roll,
  // so a parking attempt goes where the driver stopped pressing.
  const bool coastStop =
      !creeping_ && std::fabs(f.speed) < tuning_.coastStopSpeed && drive_ < 0.02f;
  const float coastBrake = tuning_.massKg * tuning_.coastStopDecel / static_cast<float>(n);  // N
  absActing_ = false;
  tcsActing_ = false;
  const float holdImpulse = tuning_.massKg * kGravity * f.dt;

  for (int i = 0; i < n; ++i) {
    btWheelInfo& info = action_->getWheelInfo(i);
    const WheelDef& def = tuning_.wheels[i];
    WheelState& ws = wheels_[i];
    const bool front = i < 2;
    float pedalBrake = brakePedal_ * (front ? tuning_.brakeTorqueFront : tuning_.brakeTorqueRear);
    if (coastStop) pedalBrake += coastBrake * def.radius;
    const float handBrake = def.handbrake ? handbrake_ * tuning_.handbrakeTorque : 0.0f;
    const float drive = def.driven ? wheelDrive * espDriveCut : 0.0f;
    info.m_frictionSlip = tuning_.gripPeak;

    if (holding_ && info.m_raycastInfo.m_isInContact) {
      // Bullet's rolling-friction path cancels the remaining motion up to this impulse.
      ws.spin = 0;
      ws.slipRatio = 0;
      ws.brakeTorque = pedalBrake + handBrake;
      ws.driveTorque = 0;
      info.m_engineForce = 0;
      info.m_brake = holdImpulse;
      continue;
    }
    info.m_brake = 0;
    if (info.m_raycastInfo.m_isInContact)
      rollOnGround(f, i, drive, pedalBrake, handBrake);
    else
      spinInAir(f, i, drive, pedalBrake + handBrake + espBrake_[i]);
  }
}

void VehiclePhysics::spinInAir(const StepFrame& f, int i, float drive, float brake) {
  const WheelDef& def = tuning_.wheels[i];
  WheelState& ws = wheels_[i];
  WheelSolveIn in{ws.spin, drive, brake, def.inertia,      def.radius,
                  0,       1,     0,     tuning_.peakSlip, tuning_.gripLocked,
                  f.dt};
  ws.spin = spinAfter(in, 0);
  ws.slipRatio = 0;
  ws.brakeTorque = in.brakeTorque;
  ws.driveTorque = drive;
  action_->getWheelInfo(i).m_engineForce = 0;
}

void VehiclePhysics::rollOnGround(const StepFrame& f, int i, float drive, float pedalBrake,
                                  float handBrake) {
  btWheelInfo& info = action_->getWheelInfo(i);
  const WheelDef& def = tuning_.wheels[i];
  WheelState& ws = wheels_[i];
  // The wheel's forward axis on the ground, as Bullet will use it for the impulse.
  const btVector3& normal = info.m_raycastInfo.m_contactNormalWS;
  const float s = steerAngle_ * (def.steered ? 1.0f : 0.0f);
  btVector3 wheelFwd = f.fwd * std::cos(s) + f.up.cross(f.fwd) * std::sin(s);
  wheelFwd -= normal * normal.dot(wheelFwd);
  wheelFwd.safeNormalize();
  const btVector3 rel = info.m_raycastInfo.m_contactPointWS - chassis_->getCenterOfMassPosition();
  const float groundSpeed =
      static_cast<float>(chassis_->getVelocityInLocalPoint(rel).dot(wheelFwd));
  const float denomMass = static_cast<float>(
      chassis_->computeImpulseDenominator(info.m_raycastInfo.m_contactPointWS, wheelFwd));
  const float effMass = 1.0f / (denomMass * static_cast<float>(f.grounded));
  const float load =
      std::min(static_cast<float>(info.m_wheelsSuspensionForce), tuning_.maxSuspensionForce);

  WheelSolveIn in{ws.spin,
                  drive,
                  0,
                  def.inertia,
                  def.radius,
                  groundSpeed,
                  effMass,
                  tuning_.gripPeak * load,
                  tuning_.peakSlip,
                  tuning_.gripLocked,
                  f.dt};
  const bool absOn = absEnabled && pedalBrake > 0 && std::fabs(groundSpeed) > kAbsMinSpeed;
  WheelSolveOut out = brakeWithAbs(in, tuning_.absLevels, absOn, pedalBrake + espBrake_[i],
                                   handBrake, tuning_.peakSlip * 1.3f, groundSpeed, absActing_);
  if (tcsEnabled && drive != 0)
    out = driveWithTcs(in, out, tuning_.tcsLevels, drive, tuning_.peakSlip * 1.5f, tcsActing_);
  ws.spin = out.spin;
  ws.slipRatio = out.slip;
  ws.brakeTorque = in.brakeTorque;
  ws.driveTorque = in.driveTorque;
  // A sliding tyre loses side grip as well; Bullet's friction circle uses this limit.
  const float excessSlip = std::max(0.0f, std::fabs(out.slip) - 2 * tuning_.peakSlip);
  info.m_frictionSlip = tuning_.gripPeak * std::max(0.55f, 1.0f - excessSlip);
  // Bullet treats an exact zero as "no drive" and applies no forward impulse at all, which is
  // what a free-rolling wheel wants anyway.
  info.m_engineForce = out.force;
}

void VehiclePhysics::applyAntiRoll(const StepFrame& f) {
  // A left/right travel difference on an axle twists the body back level.
  for (int a = 0; a + 1 < wheelCount(); a += 2) {
    const btWheelInfo& l = action_->getWheelInfo(a);
    const btWheelInfo& r = action_->getWheelInfo(a + 1);
    if (!l.m_raycastInfo.m_isInContact || !r.m_raycastInfo.m_isInContact) continue;
    const float rate = a == 0 ? tuning_.antiRollFront : tuning_.antiRollRear;
    const float diff =
        static_cast<float>(r.m_raycastInfo.m_suspensionLength - l.m_raycastInfo.m_suspensionLength);
    const btVector3 impulse = f.up * (rate * diff * f.dt);
    const btVector3 com = chassis_->getCenterOfMassPosition();
    chassis_->applyImpulse(impulse, l.m_raycastInfo.m_hardPointWS - com);
    chassis_->applyImpulse(-impulse, r.m_raycastInfo.m_hardPointWS - com);
  }
}

void VehiclePhysics::applyResistance(const StepFrame& f) {
  // Air drag and rolling resistance, against the velocity the step began with.
  const float v = static_cast<float>(f.linVel.length());
  if (v > 1e-3f) {
    float resist = 0.5f * kAirDensity * tuning_.dragArea * v * v;
    if (f.grounded > 0)
      resist += tuning_.rollingResistance * tuning_.massKg * kGravity * std::min(1.0f, v / 0.5f);
    const float maxImpulse = tuning_.massKg * v;  // never push it backwards
    chassis_->applyCentralImpulse(-f.linVel / v * std::min(resist * f.dt, maxImpulse));
  }
}

void VehiclePhysics::afterBulletStep(float dt) {
  if (holding_) {
    // The world moves the body with gravity already added before the vehicle's friction
    // cancels the velocity, so a held car would slip a little down every slope each step.
    // Leaving it with minus one step of downhill gravity makes that integration land at rest.
    btVector3 normal(0, 0, 0);
    for (int i = 0; i < wheelCount(); ++i) {
      const btWheelInfo& info = action_->getWheelInfo(i);
      if (info.m_raycastInfo.m_isInContact) normal += info.m_raycastInfo.m_contactNormalWS;
    }
    if (normal.length2() > 1e-6f) {
      normal.normalize();
      const btVector3 g = chassis_->getGravity();
      const btVector3 downhill = g - normal * normal.dot(g);
      chassis_->applyCentralImpulse(-downhill * (dt / chassis_->getInvMass()));
    }
  }
  for (int i = 0; i < wheelCount(); ++i) {
    const btWheelInfo& info = action_->getWheelInfo(i);
    WheelState& ws = wheels_[i];
    ws.grounded = info.m_raycastInfo.m_isInContact;
    ws.contactObject = ws.grounded ? raycaster_.hit(i).object : nullptr;
    ws.load = static_cast<float>(info.m_wheelsSuspensionForce);
    ws.sideSlide =
        ws.grounded ? std::clamp(1.0f - static_cast<float>(info.m_skidInfo), 0.0f, 1.0f) : 0.0f;
    ws.steerAngle = tuning_.wheels[i].steered ? steerAngle_ : 0.0f;
    ws.angle = std::fmod(ws.angle + ws.spin * dt, 2.0f * 3.14159265f);
    if (contactListener_) contactListener_(i, ws.contactObject);
  }
}

void VehiclePhysics::frozenStep() {
  frozen_ = true;
  drive_ = brakePedal_ = handbrake_ = 0;
  absActing_ = espActing_ = tcsActing_ = holding_ = creeping_ = false;
  steerInput_ = driveRamp_ = 0;
  reverseTimer_ = 0;
  for (WheelState& ws : wheels_) {
    ws.contactObject = nullptr;  // no ray was cast: last step's object may be gone by now
    ws.spin = 0;
    ws.slipRatio = 0;
    ws.sideSlide = 0;
    ws.driveTorque = 0;
    ws.brakeTorque = 0;
  }
}

btTransform VehiclePhysics::wheelTransform(int index) const {
  const btWheelInfo& info = action_->getWheelInfo(index);
  const btTransform& tr = chassis_->getWorldTransform();
  const btVector3 hard = tr(info.m_chassisConnectionPointCS);
  const btVector3 dir = tr.getBasis() * info.m_wheelDirectionCS;
  btMatrix3x3 steer(btQuaternion(btVector3(0, 1, 0), wheels_[index].steerAngle));
  btMatrix3x3 roll(btQuaternion(btVector3(1, 0, 0), wheels_[index].angle));
  return btTransform(tr.getBasis() * steer * roll,
                     hard + dir * info.m_raycastInfo.m_suspensionLength);
}

// Bullet's addWheel leaves the ray results and the suspension and friction outputs of a new wheel
// unset until the wheel's first ray, yet the wheel is drawn, and its sensor placed, from them as
// soon as it exists. Every value Bullet would otherwise leave to chance starts at rest here.
void VehiclePhysics::settleWheelsAtRest() {
  const int n = action_->getNumWheels();
  // Hard point, spring and axle in the world, then rest length, no spring speed, normal up the
  // spring.
  for (int i = 0; i < n; ++i) action_->updateWheelTransformsWS(action_->getWheelInfo(i), false);
  action_->resetSuspension();
  for (int i = 0; i < n; ++i) {
    btWheelInfo& info = action_->getWheelInfo(i);
    btWheelInfo::RaycastInfo& ray = info.m_raycastInfo;
    ray.m_isInContact = false;
    ray.m_groundObject = nullptr;
    ray.m_contactPointWS = ray.m_hardPointWS + ray.m_wheelDirectionWS * ray.m_suspensionLength;
    info.m_clientInfo = nullptr;
    info.m_wheelsSuspensionForce = 0;
    info.m_skidInfo = 1;  // full side grip, as Bullet starts each step
    action_->updateWheelTransform(i, false);
  }
}

void VehiclePhysics::reset(const btTransform& transform) {
  chassis_->setWorldTransform(transform);
  chassis_->setCenterOfMassTransform(transform);
  chassis_->setLinearVelocity(btVector3(0, 0, 0));
  chassis_->setAngularVelocity(btVector3(0, 0, 0));
  chassis_->clearForces();
  world_.updateSingleAabb(chassis_);
  settleWheelsAtRest();
  for (int i = 0; i < wheelCount(); ++i) wheels_[i] = WheelState{};
  steerAngle_ = steerInput_ = drive_ = driveRamp_ = 0;
  reverseTimer_ = 0;
}

}  // namespace vehiclekit
