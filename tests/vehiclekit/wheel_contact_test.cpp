// Which object each wheel stands on, as the raycaster reports it.

#include <gtest/gtest.h>

#include "vehiclekit/test_world.h"

namespace vehiclekit {
namespace {

using testing::TestWorld;

// Only the address matters: the test compares pointers and never reads the value.
int kBaseMarker = 0;  // the user pointer that marks a "parking base" object

// Wheel 0 gets a slab of its own while the others stay on the ground, so a contact shared between
// wheels or taken from the wrong one would show up.
TEST(WheelContact, WheelOverAMarkedObjectReportsThatObject) {
  TestWorld w;
  const VehicleTuning t = sedanTuning();
  const WheelDef& fl = t.wheels[0];
  // A thin slab under the front-left wheel only.
  btRigidBody* slab = w.addStaticBox(btVector3(0.3f, 0.02f, 0.3f),
                                     btVector3(fl.connection.x, 0.02f, fl.connection.z));
  slab->setUserPointer(&kBaseMarker);
  VehiclePhysics* v = w.addVehicle(t);
  w.stepSeconds(1);
  // Must be an ASSERT: an airborne wheel has a null contactObject, which the user pointer check
  // below would dereference.
  ASSERT_TRUE(v->wheel(0).grounded);
  EXPECT_EQ(v->wheel(0).contactObject, slab);
  EXPECT_EQ(v->wheel(0).contactObject->getUserPointer(), &kBaseMarker);
  for (int i = 1; i < v->wheelCount(); ++i) {
    EXPECT_TRUE(v->wheel(i).grounded) << i;
    EXPECT_EQ(v->wheel(i).contactObject, w.ground()) << i;
  }
}

TEST(WheelContact, ContactFollowsTheWheelOffTheObject) {
  TestWorld w;
  const VehicleTuning t = hatchbackTuning();
  const WheelDef& fl = t.wheels[0];
  btRigidBody* slab = w.addStaticBox(btVector3(0.3f, 0.02f, 0.3f),
                                     btVector3(fl.connection.x, 0.02f, fl.connection.z));
  VehiclePhysics* v = w.addVehicle(t);
  w.stepSeconds(1);
  // Proves the wheel starts on the slab; otherwise the final ground check could pass without the
  // contact ever changing.
  ASSERT_EQ(v->wheel(0).contactObject, slab);
  v->setInput({.throttle = 0.5f});
  w.stepSeconds(2);
  EXPECT_EQ(v->wheel(0).contactObject, w.ground());
}

TEST(WheelContact, WheelInTheAirIsNotGrounded) {
  TestWorld w;
  const VehicleTuning t = pickupTuning();
  VehiclePhysics* v = w.addVehicle(t);
  w.stepSeconds(1);
  // The wheels need a contact first, so that the null checks after the reset show an old one being
  // dropped.
  ASSERT_TRUE(v->wheel(0).grounded);
  btTransform high = btTransform::getIdentity();
  high.setOrigin(btVector3(0, 5, 0));
  v->reset(high);
  // A single step, so the vehicle is still close to 5 m up when the wheels are read.
  w.step();
  for (int i = 0; i < v->wheelCount(); ++i) {
    EXPECT_FALSE(v->wheel(i).grounded) << i;
    EXPECT_EQ(v->wheel(i).contactObject, nullptr) << i;
  }
  // It lands again.
  w.stepSeconds(3);
  EXPECT_TRUE(v->wheel(0).grounded);
  EXPECT_EQ(v->wheel(0).contactObject, w.ground());
}

TEST(WheelContact, WheelsRollThroughTriggers) {
  TestWorld w;
  const VehicleTuning t = sedanTuning();
  const WheelDef& rr = t.wheels[3];
  btRigidBody* trigger = w.addStaticBox(btVector3(0.5f, 0.5f, 0.5f),
                                        btVector3(rr.connection.x, 0.3f, rr.connection.z));
  // OR keeps the flags the box already has. The trigger stays in the world where a ray can meet
  // it, so the raycaster itself has to pass it over.
  trigger->setCollisionFlags(trigger->getCollisionFlags() |
                             btCollisionObject::CF_NO_CONTACT_RESPONSE);
  VehiclePhysics* v = w.addVehicle(t);
  w.stepSeconds(1);
  EXPECT_EQ(v->wheel(3).contactObject, w.ground());
}

TEST(WheelRaycasterTest, NumbersRaysPerStepAndIgnoresItsOwnBody) {
  TestWorld w;
  btRigidBody* box = w.addStaticBox(btVector3(1, 1, 1), btVector3(0, 1, 0));
  WheelRaycaster caster(w.world(), box);
  btVehicleRaycaster::btVehicleRaycasterResult r;
  caster.beginStep();
  // Straight down through the ignored box: the ground below it is the hit.
  EXPECT_EQ(caster.castRay(btVector3(0, 1.5f, 0), btVector3(0, -1, 0), r), w.ground());
  EXPECT_NEAR(r.m_hitPointInWorld.y(), 0, 1e-4);
  // The ray runs from y = 1.5 to y = -1, 2.5 long, and meets the ground after 1.5, a fraction of
  // 0.6.
  EXPECT_NEAR(r.m_distFraction, 1.5 / 2.5, 1e-4);
  // A ray that misses.
  EXPECT_EQ(caster.castRay(btVector3(5, 3, 0), btVector3(5, 2, 0), r), nullptr);
  // A miss counts as a ray and keeps its slot, so hit(i) matches the order of the casts.
  EXPECT_EQ(caster.rayCount(), 2);
  EXPECT_EQ(caster.hit(0).object, w.ground());
  EXPECT_EQ(caster.hit(1).object, nullptr);
  EXPECT_EQ(caster.hit(2).object, nullptr);  // not cast this step
  // Starting a step drops the previous hits as well as the count, so slot 0 no longer reports the
  // ground.
  caster.beginStep();
  EXPECT_EQ(caster.rayCount(), 0);
  EXPECT_EQ(caster.hit(0).object, nullptr);
}

}  // namespace
}  // namespace vehiclekit
