// Keys at parking speed, in every stock car, through the keyboard axes as the window writes them:
// a second of gas from rest, the roll after letting go at 56 km/h, reverse from the brake at rest,
// and the walking pace an automatic creeps at in D and R with no pedal.

#include <gtest/gtest.h>

#include <cstdio>
#include <glm/geometric.hpp>

#include "platform/object.h"
#include "platform/scene.h"
#include "vehiclekit/vehicle_scene.h"

namespace vehiclekit {
namespace {

using testing::ground;
using testing::scene;
using testing::vehicleOptions;

struct Figures {
  float kmhAfterOneSecond = 0;         ///< a second of gas from rest
  float coastMetres = 0;               ///< from letting go at 56 km/h until walking pace (7 km/h)
  float creepForwardKmh = 0;           ///< D, no pedal
  float reverseShownAfter = -1;        ///< seconds of the brake at rest until the lever shows R
  float reverseKmhAfterOneSecond = 0;  ///< backwards, the key still held a second after R shows
  float creepBackwardKmh = 0;          ///< R, no pedal
};

/// One car in a flat yard, driven by the "Vertical" axis alone, as the up and down keys drive it.
class KeyDrive {
 public:
  explicit KeyDrive(const std::string& prefab) : h_(vehicleOptions()) {
    loaded_ = h_.loadJson("Yard", scene({ground(1000), testing::car(prefab, "Car")}));
    c_ = h_.component<VehicleController>("Car");
    h_.step();
  }
  bool ok() const { return loaded_ && c_ && c_->valid(); }
  VehicleController& car() { return *c_; }
  void key(float vertical) { h_.host().input().setAxis("Vertical", vertical); }
  void seconds(float s) { h_.stepSeconds(s); }
  bool until(const std::function<bool()>& done, float limit) {
    return h_.stepUntil(done, static_cast<int>(limit / 0.02f));
  }
  glm::vec3 at() const { return c_->transform().position(); }

  /// At rest in drive: stopped by the handbrake, which never selects reverse, settled on its
  /// springs in park, then drive, with no key held.
  void restInDrive() {
    key(0);
    h_.host().input().setAxis("Handbrake", 1);
    ASSERT_TRUE(until([&] { return c_->speedKmh() < 0.1f; }, 10));
    h_.host().input().setAxis("Handbrake", 0);
    ASSERT_TRUE(c_->shiftToPark());
    seconds(1);
    c_->startDrive();
  }

 private:
  test::Harness h_;
  bool loaded_ = false;
  VehicleController* c_ = nullptr;
};

Figures measure(const std::string& prefab) {
  Figures f;
  KeyDrive d(prefab);
  EXPECT_TRUE(d.ok()) << prefab;
  if (!d.ok()) return f;
  VehicleController& c = d.car();

  d.restInDrive();
  d.key(1);
  d.seconds(1);
  f.kmhAfterOneSecond = c.speedKmh();
  EXPECT_TRUE(d.until([&] { return c.speedKmh() >= 56; }, 20)) << prefab;
  d.key(0);
  const glm::vec3 released = d.at();
  EXPECT_TRUE(d.until([&] { return c.speedKmh() <= 7; }, 60)) << prefab;
  f.coastMetres = glm::distance(d.at(), released);
  d.seconds(4);
  f.creepForwardKmh = c.forwardSpeed() * 3.6f;

  d.restInDrive();
  d.key(-1);
  float held = 0;
  while (c.gearSelector() != GearSelector::Reverse && held < 5) {
    d.seconds(0.02f);
    held += 0.02f;
  }
  if (c.gearSelector() == GearSelector::Reverse) f.reverseShownAfter = held;
  d.seconds(1);
  f.reverseKmhAfterOneSecond = -c.forwardSpeed() * 3.6f;
  d.key(0);
  d.seconds(5);
  f.creepBackwardKmh = -c.forwardSpeed() * 3.6f;
  return f;
}

class ParkingControls : public ::testing::TestWithParam<std::string> {};

INSTANTIATE_TEST_SUITE_P(Vehicles, ParkingControls, ::testing::ValuesIn(testing::prefabNames()),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

TEST_P(ParkingControls, KeysGiveWalkingPaceAndEverySpeedBetweenStoppedAndFast) {
  const Figures f = measure(GetParam());
  std::printf(
      "%s: %.1f km/h after 1 s of gas, coasts %.1f m from 56 km/h, creeps %.1f km/h in D, R shows "
      "after %.2f s, %.1f km/h backwards 1 s later, creeps %.1f km/h in R\n",
      GetParam().c_str(), f.kmhAfterOneSecond, f.coastMetres, f.creepForwardKmh,
      f.reverseShownAfter, f.reverseKmhAfterOneSecond, f.creepBackwardKmh);
  // The gas builds over a few tenths of a second, so a short press is a short push.
  EXPECT_GT(f.kmhAfterOneSecond, 6.f);
  EXPECT_LT(f.kmhAfterOneSecond, 13.f);
  // Engine braking: a released car slows to walking pace well inside a yard.
  EXPECT_LT(f.coastMetres, 45.f);
  // An automatic creeps at walking pace in D and R.
  EXPECT_GE(f.creepForwardKmh, 5.f);
  EXPECT_LE(f.creepForwardKmh, 7.f);
  EXPECT_GE(f.creepBackwardKmh, 5.f);
  EXPECT_LE(f.creepBackwardKmh, 7.f);
  // The brake at rest selects reverse within a quarter of a second, and reverse starts gently.
  EXPECT_GE(f.reverseShownAfter, 0.f);
  EXPECT_LE(f.reverseShownAfter, 0.25f);
  EXPECT_LT(f.reverseKmhAfterOneSecond, 10.f);
}

}  // namespace
}  // namespace vehiclekit
