#include "game/presentation/parking_chase.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "game/presentation/cam_manager.h"
#include "game/shared/bay_outline.h"
#include "game/shared/gameplay_roles.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/field_codec.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/time.h"
#include "platform/vehicle.h"

namespace {

constexpr int kSteps = 16;            // steepnesses tried, the scene's to overhead
constexpr float kOutSharpness = 8.f;  // 1/s
constexpr float kZooms[] = {1.f, 1.25f, 1.5f, 2.f, 2.5f, 3.f, 4.f};  // times, each tried

}  // namespace

void ParkingChase::reflect(eng::TypeBuilder<ParkingChase>& t) {
  t.field("frame", &ParkingChase::frame)
      .field("nearDistance", &ParkingChase::nearDistance)
      .field("farDistance", &ParkingChase::farDistance)
      .field("closeShare", &ParkingChase::closeShare)
      .field("distance", &ParkingChase::distance)
      .field("height", &ParkingChase::height)
      .field("lookHeight", &ParkingChase::lookHeight)
      .field("maxZoom", &ParkingChase::maxZoom)
      .field("sharpness", &ParkingChase::sharpness);
}

float ParkingChase::closeness(float metres) const {
  if (farDistance <= nearDistance) return metres <= nearDistance ? closeShare : 0.f;
  const float t = std::clamp((farDistance - metres) / (farDistance - nearDistance), 0.f, 1.f);
  return closeShare * t * t * (3.f - 2.f * t);
}

void ParkingChase::start() {
  chase_ = gameObject().getComponent<vehiclekit::ChaseCamera>();
  if (const vehiclekit::ChaseCamera* c = chase_.get())
    drive_ = {c->distance, c->height, c->lookHeight};
}

glm::vec3 ParkingChase::framingAt(float share, float zoom) const {
  const glm::vec3 f = drive_ + (glm::vec3(distance, height, lookHeight) - drive_) * share;
  return {f.x * zoom, f.z + (f.y - f.z) * zoom, f.z};
}

// The pose the chase camera takes in its third-person view: behind the car along its level
// heading, looking at a point above (or below) the car's centre.
bool ParkingChase::shows(const eng::GameObject& car, glm::vec3 framing,
                         const std::array<glm::vec3, 4>& corners, const eng::UiRect& rect,
                         glm::vec2 screen, float fovDeg) const {
  const eng::Transform& t = car.transform();
  glm::vec3 back = -t.forward();
  back.y = 0.f;
  back = glm::length(back) > 1e-3f ? glm::normalize(back) : glm::vec3(0, 0, -1);
  const glm::vec3 eye = t.position() + back * framing.x + glm::vec3(0, framing.y, 0);
  const glm::vec3 ahead = glm::normalize(t.position() + glm::vec3(0, framing.z, 0) - eye);
  const glm::vec3 right = glm::normalize(glm::cross(glm::vec3(0, 1, 0), ahead));
  const glm::vec3 up = glm::cross(ahead, right);
  const float focal = screen.y * 0.5f / std::tan(glm::radians(fovDeg) * 0.5f);
  for (const glm::vec3& c : corners) {
    const glm::vec3 d = c - eye;
    const float depth = glm::dot(d, ahead);
    if (depth <= 0.1f) return false;
    const glm::vec2 px =
        screen * 0.5f + glm::vec2(glm::dot(d, right), glm::dot(d, up)) * (focal / depth);
    if (!rect.contains(px)) return false;
  }
  return true;
}

void ParkingChase::update() {
  vehiclekit::ChaseCamera* c = chase_.get();
  const eng::GameObject* car = c ? c->target() : nullptr;
  if (!car) return;
  if (!pad_) pad_ = game::findFinishPad(engine());
  const game::FinishPad* pad = pad_.get();
  if (!pad) return;
  const game::BayOutline bay = game::bayOutline(*pad);
  glm::vec3 gap = bay.centre - car->transform().position();
  gap.y = 0.f;
  const float metres = glm::length(gap);

  // Near enough to park: the least steep and closest framing that shows the whole bay. Under a
  // tunnel's roof the scene's own framing stays, or the camera would rise into the roof.
  const CamManager* cams = CamManager::instance();
  const bool underRoof = cams && cams->isTunnel;
  float share = closeness(metres), zoom = 1.f;
  if (metres < farDistance && !underRoof) {
    const glm::ivec2 screen{engine().device().screenWidth(), engine().device().screenHeight()};
    const eng::UiRect& rect = frame_.rect(frame, screen);
    const eng::Camera* camera = c->camera();
    const float fov = camera ? camera->fieldOfView : c->fieldOfView;
    float best = 1e30f;
    for (int step = static_cast<int>(std::ceil(share * kSteps)); step <= kSteps; ++step)
      for (float z : kZooms) {
        const float s = float(step) / kSteps, cost = s + (z - 1.f) * 0.5f;
        if (z > maxZoom || cost >= best) continue;
        if (!shows(*car, framingAt(s, z), bay.corners, rect, glm::vec2(screen), fov)) continue;
        best = cost, share = s, zoom = z;
      }
    if (best > 1e29f) share = 1.f, zoom = maxZoom;  // nothing shows it all: as much as can be
  }
  // Out quickly, so the bay does not slip out of the picture for long; back in gently.
  const float dt = engine().time().deltaTime();
  auto ease = [&](float& v, float to) {
    v += (to - v) * (1.f - std::exp(-(to > v ? kOutSharpness : sharpness) * dt));
  };
  if (underRoof) {
    share_ = 0.f, zoom_ = 1.f;  // at once: the chase camera's own follow glides it down
  } else {
    ease(share_, share);
    ease(zoom_, zoom);
  }
  const glm::vec3 f = framingAt(share_, zoom_);
  c->distance = f.x;
  c->height = f.y;
  c->lookHeight = f.z;
}
