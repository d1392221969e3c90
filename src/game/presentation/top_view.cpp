/*
 * Each late update collects ground points round the chosen car and the bay, boxes them along the
 * screen's right and up axes, eases the stored framing towards that box and turns it into a camera
 * pose. Ground vectors are pairs of world x and world z. The framing carries over between frames,
 * and enabling the component drops it, so the next framing is taken at once instead of glided to.
 */
#include "game/presentation/top_view.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>

#include "game/presentation/vehicle_rig.h"
#include "game/shared/bay_outline.h"
#include "game/shared/gameplay_roles.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/field_codec.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/time.h"

namespace {

// A quarter turn clockwise seen from above: up (0, 1), north, gives right (1, 0), world +x.
glm::vec2 rightOf(glm::vec2 up) {
  return {up.y, -up.x};
}

glm::vec2 ground(glm::vec3 p) {
  return {p.x, p.z};
}

}  // namespace

void TopView::reflect(eng::TypeBuilder<TopView>& t) {
  t.field("cars", &TopView::cars)
      .field("frame", &TopView::frame)
      .field("minSpan", &TopView::minSpan)
      .field("maxSpan", &TopView::maxSpan)
      .field("carRadius", &TopView::carRadius)
      .field("margin", &TopView::margin)
      .field("carUp", &TopView::carUp)
      .field("sharpness", &TopView::sharpness);
}

glm::vec3 TopView::cameraPosition(const Framing& f, glm::vec2 up, float groundY, float fovDeg,
                                  glm::vec2 screen, const eng::UiRect& frame) {
  // The distance in pixels at which half the screen height fills half the field of view: 1080
  // pixels at 60 degrees give 540 / 0.577, about 935.
  const float focal = screen.y * 0.5f / std::tan(glm::radians(fovDeg) * 0.5f);  // pixels
  // At least one pixel, so an empty frame cannot cause a division by zero below.
  const glm::vec2 half = glm::max(frame.size() * 0.5f, glm::vec2(1.f));
  // The larger depth fits both axes. With focal 935, extents of 6 by 10 m and a half frame of 480
  // by 400 pixels, the width needs 11.7 m and the height 23.4 m, so the camera stands 23.4 m up.
  const float depth = std::max(focal * f.extent.x / half.x, focal * f.extent.y / half.y);
  // The frame's centre lies off the screen's, so the camera stands off the box's centre.
  const glm::vec2 off = (frame.center() - screen * 0.5f) * (depth / focal);
  const glm::vec2 at = f.centre - off.x * rightOf(up) - off.y * up;
  return {at.x, groundY + depth, at.y};
}

glm::quat TopView::lookingDown(glm::vec2 up) {
  const glm::vec2 r = rightOf(up);
  // The columns are the camera's own x, y and z axes in the world, with z as the viewing
  // direction. Right cross up is straight down here, so the matrix is a pure rotation, as
  // quat_cast requires.
  return glm::quat_cast(
      glm::mat3(glm::vec3(r.x, 0.f, r.y), glm::vec3(up.x, 0.f, up.y), glm::vec3(0.f, -1.f, 0.f)));
}

void TopView::onEnable() {
  settled_ = false;
}

glm::vec2 TopView::upAxis(const eng::GameObject& car) const {
  if (!carUp) return {0.f, 1.f};
  // A car pointing straight up or down has no heading on the ground; north stands in, because
  // normalizing a zero vector would give NaN.
  const glm::vec2 ahead = ground(car.transform().forward());
  return glm::length(ahead) > 1e-4f ? glm::normalize(ahead) : glm::vec2(0.f, 1.f);
}

void TopView::lateUpdate() {
  eng::GameObject* car = chosenCar(engine(), cars);
  if (!car) return;
  // The search walks the scene, so it runs only while no pad is held.
  if (!pad_) pad_ = game::findFinishPad(engine());
  const glm::vec2 up = upAxis(*car), right = rightOf(up);
  // Right and up are perpendicular unit vectors, so two dot products give a point's screen-axis
  // coordinates in metres.
  auto along = [&](glm::vec2 p) { return glm::vec2(glm::dot(p, right), glm::dot(p, up)); };

  const glm::vec2 carAt = ground(car->transform().position());
  std::vector<glm::vec2> points;
  for (glm::vec2 d : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, 1)})
    points.push_back(carAt + (d.x * right + d.y * up) * carRadius);
  float groundY = car->transform().position().y - 0.5f;
  if (const game::FinishPad* pad = pad_.get()) {
    const game::BayOutline bay = game::bayOutline(*pad);
    groundY = bay.centre.y;
    const glm::vec2 toBay = ground(bay.centre) - carAt;
    // The farthest a bay point may lie from the car: with maxSpan 120 and carRadius 3 it is 57 m,
    // which with the car's own 3 m makes half the span.
    const float reach = maxSpan * 0.5f - carRadius;
    if (glm::length(toBay) <= reach) {
      for (const glm::vec3& c : bay.corners) points.push_back(ground(c));
    } else {
      points.push_back(carAt + glm::normalize(toBay) * reach);  // towards it, as far as fits
    }
  }

  glm::vec2 lo(1e30f), hi(-1e30f);
  for (glm::vec2 p : points) lo = glm::min(lo, along(p)), hi = glm::max(hi, along(p));
  const glm::ivec2 screen{engine().device().screenWidth(), engine().device().screenHeight()};
  const eng::UiRect& f = frame_.rect(frame, screen);
  const glm::vec2 frameHalf = glm::max(f.size() * 0.5f, glm::vec2(1.f));
  // One scale for both axes keeps the frame's shape: a half frame of 480 by 270 pixels with
  // minSpan 12 gives about 10.7 by 6 m.
  const glm::vec2 closest =
      frameHalf * (minSpan * 0.5f / std::min(frameHalf.x, frameHalf.y));  // extents at minSpan
  const glm::vec2 boxCentre = (lo + hi) * 0.5f;
  const glm::vec2 wanted = glm::max((hi - lo) * 0.5f + margin, closest);

  // Glide towards the new centre and a closer zoom, but zoom out at once as far as the points
  // need from where the view stands, so nothing leaves the frame on the way.
  const float k = settled_ ? 1.f - std::exp(-sharpness * engine().time().unscaledDeltaTime()) : 1.f;
  const glm::vec2 target = boxCentre.x * right + boxCentre.y * up;
  shown_.centre += (target - shown_.centre) * k;
  const glm::vec2 at = along(shown_.centre);
  // Measured from the centre as just moved, so this must follow the centre's step; the extents are
  // half-sizes about that point.
  glm::vec2 needed = closest;
  for (glm::vec2 p : points) needed = glm::max(needed, glm::abs(along(p) - at) + margin);
  const glm::vec2 eased = settled_ ? shown_.extent + (wanted - shown_.extent) * k : wanted;
  shown_.extent = glm::max(needed, eased);
  settled_ = true;

  const eng::Camera* camera = eng::Camera::main(engine());
  const float fov = camera ? camera->fieldOfView : 60.f;
  transform().setPositionAndRotation(cameraPosition(shown_, up, groundY, fov, glm::vec2(screen), f),
                                     lookingDown(up));
}
