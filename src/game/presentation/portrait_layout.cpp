/*
 * Keeps two placements for one RectTransform, the scene's own captured in awake and the portrait
 * one from the fields, and writes one of them when the screen's orientation changes. Between
 * changes it writes nothing, so other code may move the rect until the next turn.
 */
#include "game/presentation/portrait_layout.h"

#include "platform/device.h"
#include "platform/engine.h"
#include "platform/field_codec.h"
#include "platform/object.h"
#include "platform/ui.h"

void PortraitLayout::reflect(eng::TypeBuilder<PortraitLayout>& t) {
  t.field("anchorMin", &PortraitLayout::anchorMin)
      .field("anchorMax", &PortraitLayout::anchorMax)
      .field("pivot", &PortraitLayout::pivot)
      .field("anchoredPosition", &PortraitLayout::anchoredPosition)
      .field("sizeDelta", &PortraitLayout::sizeDelta)
      .field("scale", &PortraitLayout::scale);
}

void PortraitLayout::awake() {
  const auto* rect = gameObject().getComponent<eng::RectTransform>();
  if (!rect) return;
  // Must be captured before the update below, which may overwrite these values with the portrait
  // ones.
  landscape_ = {rect->anchorMin(),        rect->anchorMax(), rect->pivot(),
                rect->anchoredPosition(), rect->sizeDelta(), transform().localScale()};
  update();
}

void PortraitLayout::update() {
  const eng::Device& d = engine().device();
  // A square screen counts as landscape.
  const int portrait = d.screenHeight() > d.screenWidth() ? 1 : 0;
  // The initial -1 differs from both results, so the first check applies a placement.
  if (portrait != shown_) apply(portrait == 1);
}

void PortraitLayout::apply(bool portrait) {
  auto* rect = gameObject().getComponent<eng::RectTransform>();
  if (!rect) return;
  shown_ = portrait ? 1 : 0;
  // Depth scale stays as the scene set it.
  const glm::vec3 upright{scale, scale, landscape_.scale.z};
  const Place p = portrait
                      ? Place{anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta, upright}
                      : landscape_;
  rect->setAnchors(p.anchorMin, p.anchorMax);
  rect->setPivot(p.pivot);
  rect->setAnchoredPosition(p.anchoredPosition);
  rect->setSizeDelta(p.sizeDelta);
  transform().setLocalScale(p.scale);
}
