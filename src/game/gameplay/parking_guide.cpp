/*
 * Draws the bay outlines and the predicted path as thin box meshes under two parent objects, which
 * are switched on and off together. The path's bars are created once in start and moved by layPath
 * on frames when the guide shows; the bay bars are created and laid a single time, once the level
 * data can be reached. lateUpdate drives both and decides visibility from the aids setting and the
 * main camera's direction.
 */
#include "game/gameplay/parking_guide.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/gameplay/game_manager.h"
#include "game/gameplay/level_data.h"
#include "game/gameplay/level_triggers.h"
#include "game/gameplay/parking_aids.h"
#include "platform/engine.h"
#include "platform/field_codec.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/vehicle.h"

namespace {

// The two lifts differ by more than kThickness, so lines that cross over the same flat surface do
// not overlap: bay bars fill heights 0.0125 to 0.0275 and path bars 0.0425 to 0.0575.
constexpr float kPathLift = 0.05f;  // clear of the road and of a bay's slab
constexpr float kBayLift = 0.02f;   // over the slab's top
constexpr float kThickness = 0.015f;

// Lays a flat bar from a to b.
void span(eng::MeshRenderer& bar, glm::vec3 a, glm::vec3 b, float width) {
  const glm::vec3 d = b - a;
  const float flat = std::hypot(d.x, d.z);
  // The bar's long side is its local z, so yaw turns +z towards the target: d = (1, 0, 0) gives 90
  // degrees. Pitch is negated below because a positive turn about +x tips +z downwards, while a
  // rising d needs it tipped up.
  const float yaw = std::atan2(d.x, d.z), pitch = std::atan2(d.y, flat);
  bar.transform().setPositionAndRotation((a + b) * 0.5f,
                                         glm::angleAxis(yaw, glm::vec3(0.f, 1.f, 0.f)) *
                                             glm::angleAxis(-pitch, glm::vec3(1.f, 0.f, 0.f)));
  bar.size = {width, kThickness, glm::length(d)};
}

}  // namespace

// It shows by the camera's pitch, which follows the frames, and only draws: no simulation state.
void ParkingGuide::reflect(eng::TypeBuilder<ParkingGuide>& t) {
  t.notSimulationState()
      .field("length", &ParkingGuide::length)
      .field("lineWidth", &ParkingGuide::lineWidth)
      .field("nearColor", &ParkingGuide::nearColor)
      .field("midColor", &ParkingGuide::midColor)
      .field("farColor", &ParkingGuide::farColor)
      .field("bayColor", &ParkingGuide::bayColor);
}

eng::MeshRenderer* ParkingGuide::piece(eng::GameObject& parent, eng::Color color) {
  eng::GameObject* o = scene().createObject("Line", &parent);
  auto* mesh = o->addComponent<eng::MeshRenderer>();
  mesh->primitive = eng::Primitive::Box;
  mesh->color = color;
  // Some of the colour is emitted, so the line does not depend on scene light alone to be seen.
  mesh->emissive = {color.r * 0.6f, color.g * 0.6f, color.b * 0.6f, 1.f};
  mesh->castShadows = false;
  mesh->receiveShadows = false;
  return mesh;
}

void ParkingGuide::start() {
  gameManager_ = engine().findObjectOfType<Managers::GameManager>();
  path_ = scene().createObject("Path", &gameObject());
  bays_ = scene().createObject("Bays", &gameObject());
  // Rounded to whole metres and at least one, so that the path is never empty. A length of 4 gives
  // 16 bars a side and 4 cross lines.
  const int metres = std::max(1, static_cast<int>(std::lround(length)));
  for (int i = 0; i < metres * kPointsPerMetre; ++i) {
    const eng::Color c = i < kPointsPerMetre       ? nearColor
                         : i < 2 * kPointsPerMetre ? midColor
                                                   : farColor;
    left_.emplace_back(piece(*path_, c));
    right_.emplace_back(piece(*path_, c));
  }
  for (int m = 1; m <= metres; ++m)
    cross_.emplace_back(piece(*path_, m == 1 ? nearColor : m == 2 ? midColor : farColor));
  // Both parents start hidden; lateUpdate turns them on when the view calls for it.
  path_->setActive(false);
  bays_->setActive(false);
}

// The bays are still, so their outline is laid once, when the level is known.
void ParkingGuide::outlineBays() {
  const Managers::GameManager* gm = gameManager_.get();
  const LevelData* level = gm ? gm->levelData() : nullptr;
  if (outlined_ || !level || !bays_) return;
  // Set only once the level is at hand, so earlier frames try again; from here on, a second pass
  // would add duplicate bars.
  outlined_ = true;
  for (const CheckCompletion* pad :
       level->gameObject().getComponentsInChildren<CheckCompletion>(true)) {
    const auto* box = pad->gameObject().getComponent<eng::BoxCollider>();
    if (!box) continue;
    const glm::vec3 h = box->size() * 0.5f, c = box->center();
    const eng::Transform& t = pad->transform();
    const glm::vec3 lift{0.f, kBayLift, 0.f};
    // Corners of the box's top face in ring order, so that (i + 1) % 4 closes the outline. The
    // lift is added after the transform and therefore points along world up, even for a tilted
    // pad.
    const glm::vec3 corners[] = {t.transformPoint(c + glm::vec3(-h.x, h.y, -h.z)) + lift,
                                 t.transformPoint(c + glm::vec3(h.x, h.y, -h.z)) + lift,
                                 t.transformPoint(c + glm::vec3(h.x, h.y, h.z)) + lift,
                                 t.transformPoint(c + glm::vec3(-h.x, h.y, h.z)) + lift};
    for (int i = 0; i < 4; ++i)
      span(*piece(*bays_, bayColor), corners[i], corners[(i + 1) % 4], lineWidth);
  }
}

void ParkingGuide::layPath() {
  const Managers::GameManager* gm = gameManager_.get();
  const eng::GameObject* car = gm ? gm->car.get() : nullptr;
  const auto* vehicle = car ? car->getComponent<vehiclekit::VehicleController>() : nullptr;
  if (!vehicle || !vehicle->valid()) return;
  // The bar count sets the request: 16 bars ask for 4 m and 17 points, because n bars join n + 1
  // points.
  const int segments = static_cast<int>(left_.size());
  parking_aids::Tracks tracks = parking_aids::predictTracks(
      *vehicle, static_cast<float>(segments) / kPointsPerMetre, segments + 1);
  // predictTracks returns empty tracks for a car without a box collider; the bars then stay where
  // they were last laid.
  if (tracks.left.size() != left_.size() + 1) return;
  const glm::vec3 lift{0.f, kPathLift, 0.f};
  for (auto* side : {&tracks.left, &tracks.right})
    for (glm::vec3& p : *side) p += lift;
  for (int i = 0; i < segments; ++i) {
    if (auto* l = left_[i].get()) span(*l, tracks.left[i], tracks.left[i + 1], lineWidth);
    if (auto* r = right_[i].get()) span(*r, tracks.right[i], tracks.right[i + 1], lineWidth);
  }
  for (std::size_t m = 0; m < cross_.size(); ++m) {
    // Point 0 lies at the bumper, so the first cross line sits at point 4, one metre out.
    const std::size_t at = (m + 1) * kPointsPerMetre;
    if (auto* x = cross_[m].get(); x && at < tracks.left.size())
      span(*x, tracks.left[at], tracks.right[at], lineWidth);
  }
}

void ParkingGuide::lateUpdate() {
  outlineBays();
  const Managers::GameManager* gm = gameManager_.get();
  const eng::Camera* camera = eng::Camera::main(engine());
  // A camera looking straight down has a forward y of -1; the limit of -0.85 is about 58 degrees
  // below the horizon. Without a game manager or main camera the guide hides.
  showing_ = gm && parking_aids::on(engine().prefs(), gm->currentLevel) && camera &&
             glm::normalize(camera->transform().forward()).y <= -kTopViewSine;
  // Laid before the parent is switched on, so the path does not appear in an outdated place.
  if (showing_) layPath();
  if (eng::GameObject* p = path_.get(); p && p->activeSelf() != showing_) p->setActive(showing_);
  if (eng::GameObject* b = bays_.get(); b && b->activeSelf() != showing_) b->setActive(showing_);
}
