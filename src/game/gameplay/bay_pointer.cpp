/*
 * Keeps an on-screen arrow aimed at the finish bay while the bay is out of view. Each late update
 * projects the bay's centre, lets place() choose the edge point and angle in pixels, then converts
 * the point to canvas units for the arrow. The icon's turn and the distance label follow from that
 * same placement.
 */
#include "game/gameplay/bay_pointer.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <string>

#include "game/gameplay/game_manager.h"
#include "game/shared/bay_outline.h"
#include "game/shared/gameplay_roles.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/field_codec.h"
#include "platform/object.h"
#include "platform/render.h"

void BayPointer::reflect(eng::TypeBuilder<BayPointer>& t) {
  t.field("gameManager", &BayPointer::gameManager)
      .field("frame", &BayPointer::frame)
      .field("arrow", &BayPointer::arrow)
      .field("icon", &BayPointer::icon)
      .field("distanceText", &BayPointer::distanceText)
      .field("inset", &BayPointer::inset)
      .field("textOffset", &BayPointer::textOffset);
}

BayPointer::Placement BayPointer::place(glm::vec3 projected, glm::vec2 screen,
                                        const eng::UiRect& frame, float inset) {
  const glm::vec2 p{projected};
  const bool inFront = projected.z > 0.f;
  if (inFront && p.x >= 0.f && p.y >= 0.f && p.x <= screen.x && p.y <= screen.y) return {};
  // Behind the camera the projection comes out mirrored through the screen's centre.
  const glm::vec2 centre = frame.center();
  glm::vec2 d = inFront ? p - centre : screen - p - centre;
  // A point projected onto the frame's centre has no direction, so the arrow goes to the bottom
  // edge.
  if (glm::length(d) < 1e-3f) d = {0.f, -1.f};
  // At least one pixel remains each way, even when the inset is larger than half the frame.
  const glm::vec2 half = glm::max(frame.size() * 0.5f - glm::vec2(inset), glm::vec2(1.f));
  // The nearer edge sets the scale: with half (400, 200) and d (800, 100), t is min(0.5, 2), so
  // the arrow lands at (400, 50) from the centre.
  const float t =
      std::min(half.x / std::max(std::abs(d.x), 1e-6f), half.y / std::max(std::abs(d.y), 1e-6f));
  return {true, centre + d * t, glm::degrees(std::atan2(-d.x, d.y))};
}

void BayPointer::lateUpdate() {
  eng::GameObject* a = arrow.get();
  if (!a) return;
  if (!pad_) pad_ = game::findFinishPad(engine());
  const game::FinishPad* pad = pad_.get();
  const eng::Camera* camera = eng::Camera::main(engine());
  const auto* canvas = gameObject().getComponentInParent<eng::Canvas>();
  // Stays hidden by default, so the arrow goes away when the pad, camera or canvas is missing.
  Placement where;
  const glm::vec2 screen{engine().device().screenWidth(), engine().device().screenHeight()};
  game::BayOutline bay;
  if (pad && camera && canvas) {
    bay = game::bayOutline(*pad);
    const float scale = canvas->scaleFactor(int(screen.x), int(screen.y));
    where = place(camera->worldToScreenPoint(bay.centre, screen), screen,
                  frame_.rect(frame, glm::ivec2(screen)), inset * scale);
    where.at /= scale;
  }
  if (a->activeSelf() != where.shown) a->setActive(where.shown);
  if (!where.shown) return;
  if (auto* rect = a->getComponent<eng::RectTransform>()) {
    // Both anchors sit in the parent's lower left corner, because where.at is measured from there.
    rect->setAnchors({0.f, 0.f}, {0.f, 0.f});
    rect->setAnchoredPosition(where.at);
  }
  if (eng::Image* image = icon.get()) image->setRotation(where.degrees);
  const Managers::GameManager* gm = gameManager.get();
  const eng::GameObject* car = gm ? gm->car.get() : nullptr;
  eng::Text* text = distanceText.get();
  if (!text || !car) return;
  glm::vec3 gap = bay.centre - car->transform().position();
  gap.y = 0.f;
  text->setText(std::to_string(static_cast<int>(std::lround(glm::length(gap)))) + " m");
  if (auto* rect = text->gameObject().getComponent<eng::RectTransform>()) {
    const float turn = glm::radians(where.degrees);
    // This is the reverse of the pointing direction: at -90 degrees the icon points right and the
    // label moves textOffset to the left.
    rect->setAnchoredPosition(-glm::vec2(-std::sin(turn), std::cos(turn)) * textOffset);
  }
}
