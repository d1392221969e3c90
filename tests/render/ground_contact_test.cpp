// Where objects meet the floors under them: which floor, how close, the footprint, and the shade
// and patch that follow from it.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <glm/matrix.hpp>
#include <optional>

#include "render/ground_contact.h"

using render::Contact;
using render::Floor;

namespace {

// A unit plane scaled to w x l at height y, as the renderer holds it.
Floor floorAt(glm::vec3 center, float w, float l) {
  // The floor keeps the inverse, which takes a world point back into the unit plane's own space,
  // where the bounds no longer depend on w and l.
  glm::mat4 m = glm::scale(glm::translate(glm::mat4(1.f), center), {w, 1.f, l});
  return {glm::inverse(m), center.y};
}
// A unit box scaled to size at `center`, turned `yaw` degrees about y.
glm::mat4 box(glm::vec3 center, glm::vec3 size, float yaw = 0.f) {
  // Applied to a point in reverse: scale, then turn, then move. So size is measured along the
  // box's own axes and the centre stays put at any yaw.
  glm::mat4 m = glm::translate(glm::mat4(1.f), center);
  m = glm::rotate(m, glm::radians(yaw), {0.f, 1.f, 0.f});
  return glm::scale(m, size);
}

TEST(GroundContact, AnObjectMeetsTheHighestFloorUnderItsCentreThatIsNotAboveIt) {
  const std::vector<Floor> floors = {floorAt({0, 0, 0}, 100, 100),    // grass
                                     floorAt({0, 0.01f, 0}, 10, 80),  // a road on it
                                     floorAt({0, 2.f, 30}, 10, 10)};  // a roof up high
  struct Case {
    const char* what;
    glm::vec3 center, size;
    std::optional<float> floorY;
    float closeness;
  };
  // At z 30 all three floors overlap in plan: the road crate's centre at 0.51 is below the roof at
  // 2, so the road wins, while the crate at 2.5 gets the roof. The car body's bottom is 0.61 -
  // 0.35 = 0.26, a gap of 0.25 to the road. The lamp head is over the road too, but 4.84 m up, too
  // far to count as contact.
  const Case cases[] = {
      {"a crate on the road", {0, 0.51f, 0}, {1, 1, 1}, 0.01f, 1.f},
      {"a crate on the grass", {20, 0.5f, 0}, {1, 1, 1}, 0.f, 1.f},
      {"a car body a quarter metre up", {0, 0.61f, 0}, {1.8f, 0.7f, 4.4f}, 0.01f, 0.7f},
      {"under the roof, on the road", {0, 0.51f, 30}, {1, 1, 1}, 0.01f, 1.f},
      {"a crate on the roof", {0, 2.5f, 30}, {1, 1, 1}, 2.f, 1.f},
      {"a lamp head high up", {0, 4.9f, 0}, {0.4f, 0.1f, 0.5f}, std::nullopt, 0.f},
      {"off every floor", {80, 0.5f, 0}, {1, 1, 1}, std::nullopt, 0.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The last argument is the half extent of the unit box, before the matrix scales it.
    std::optional<Contact> got =
        render::contactWith(floors, box(c.center, c.size), glm::vec3(0.5f));
    ASSERT_EQ(got.has_value(), c.floorY.has_value());
    // Past the assert both optionals are set or both are empty, so c.floorY can be dereferenced
    // below.
    if (!got) continue;
    EXPECT_FLOAT_EQ(got->floorY, *c.floorY);
    EXPECT_NEAR(got->closeness, c.closeness, 0.02f);
    EXPECT_NEAR(got->bottom, c.center.y - c.size.y / 2, 1e-5f);
    EXPECT_NEAR(got->top, c.center.y + c.size.y / 2, 1e-5f);
  }
}

TEST(GroundContact, TheFootprintFollowsTheObjectsTurnAndSize) {
  const std::vector<Floor> floors = {floorAt({0, 0, 0}, 100, 100)};
  for (float yaw : {0.f, 30.f, 90.f}) {
    SCOPED_TRACE(yaw);
    std::optional<Contact> c =
        render::contactWith(floors, box({3, 0.6f, -2}, {1.8f, 1.2f, 4.4f}, yaw), glm::vec3(0.5f));
    ASSERT_TRUE(c);
    EXPECT_NEAR(c->center.x, 3.f, 1e-5f);
    // The footprint is flat: its y holds world z.
    EXPECT_NEAR(c->center.y, -2.f, 1e-5f);
    EXPECT_NEAR(glm::length(c->axisU), 2.2f, 1e-4f) << "half the length, along it";
    EXPECT_NEAR(glm::length(c->axisV), 0.9f, 1e-4f) << "half the width";
    EXPECT_NEAR(glm::dot(c->axisU, c->axisV), 0.f, 1e-4f);
    glm::vec2 along = glm::normalize(c->axisU);
    // The length lies along the box's local z, whose world x part after the turn is sin(yaw): 0 at
    // 0 degrees, 0.5 at 30, 1 at 90. The absolute values let the axis point either way.
    EXPECT_NEAR(std::abs(along.x), std::abs(std::sin(glm::radians(yaw))), 1e-4f);
  }
}

TEST(GroundContact, TallObjectsShadeOnlyTheirFootAndHighOnesLayFainterPatches) {
  const std::vector<Floor> floors = {floorAt({0, 0, 0}, 100, 100)};
  // Dereferences the result directly, so each object passed must be over the floor and near enough
  // to touch it.
  auto contact = [&](glm::vec3 center, glm::vec3 size) {
    return *render::contactWith(floors, box(center, size), glm::vec3(0.5f));
  };
  Contact crate = contact({0, 0.5f, 0}, {1, 1, 1});
  Contact wall = contact({0, 4.f, 0}, {10, 8, 0.4f});
  Contact raised = contact({0, 0.9f, 0}, {1, 1, 1});  // 0.4 m above the floor
  glm::vec4 crateShade = render::footShade(crate), wallShade = render::footShade(wall);
  EXPECT_FLOAT_EQ(crateShade.x, 0.f);
  // The crate's top is 1 m above the floor, giving 1 / 1; the 8 m wall would give 0.125.
  EXPECT_FLOAT_EQ(crateShade.y, 1.f) << "one over the height above the floor";
  EXPECT_GT(crateShade.z, 2.f * wallShade.z);
  EXPECT_GT(wallShade.z, 0.f);
  render::ContactPatch onFloor = render::contactPatch(crate, 0.5f);
  render::ContactPatch above = render::contactPatch(raised, 0.5f);
  EXPECT_FLOAT_EQ(onFloor.strength, 0.5f);
  // Strength fades with the gap: 0.4 m up, about half of the 0.5 asked for is left.
  EXPECT_NEAR(above.strength, 0.25f, 0.01f);
  EXPECT_FLOAT_EQ(onFloor.center.y, 0.f) << "on the floor, not at the object";
  // Both stand on the floor with no gap, so the wider margin comes from the wall's size alone.
  EXPECT_GT(render::contactPatch(wall, 0.5f).margin, onFloor.margin) << "a wall shades more";
}

}  // namespace
