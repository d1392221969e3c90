/*
 * Helpers that build interface objects in code. `at` and `span` compute a Box of anchors, pivot,
 * position and size; `node` creates a child object and copies the Box into its RectTransform.
 * `write` and `button` build on `node`, and `canvas` makes the root they hang under.
 */
#include "platform/ui_build.h"

#include "platform/object.h"
#include "platform/scene.h"

namespace eng::ui {

Box at(glm::vec2 anchor, glm::vec2 position, glm::vec2 size, glm::vec2 pivot) {
  return {anchor, anchor, pivot, position, size};
}
Box at(glm::vec2 anchor, glm::vec2 position, glm::vec2 size) {
  // The pivot equals the anchor, so a box anchored at a parent's corner is placed by its own
  // matching corner.
  return at(anchor, position, size, anchor);
}

// Turns four insets into a centre offset and a size change. With left 10 and right 30 the x offset
// is -10 and the size change -40, so a 200 wide area leaves 160, from 10 to 170.
Box span(glm::vec2 anchorMin, glm::vec2 anchorMax, float left, float right, float bottom,
         float top) {
  return {anchorMin,
          anchorMax,
          {0.5f, 0.5f},
          {(left - right) / 2, (bottom - top) / 2},
          {-(left + right), -(bottom + top)}};
}

GameObject* canvas(Scene& scene, std::string name, glm::vec2 reference, int sortOrder) {
  GameObject* root = scene.createObject(std::move(name));
  auto* c = root->addComponent<Canvas>();
  c->setReferenceResolution(reference);
  // A match of 1 makes Canvas::scaleFactor follow the screen height alone.
  c->setMatchWidthOrHeight(1.f);
  c->setSortOrder(sortOrder);
  return root;
}

GameObject* node(GameObject& parent, std::string name, const Box& box) {
  GameObject* o = parent.scene().createObject(std::move(name), &parent);
  auto* r = o->addComponent<RectTransform>();
  r->setAnchors(box.anchorMin, box.anchorMax);
  r->setPivot(box.pivot);
  r->setAnchoredPosition(box.position);
  r->setSizeDelta(box.size);
  return o;
}

Image* paint(GameObject& object, Color color, const char* sprite) {
  auto* image = object.addComponent<Image>();
  image->setColor(color);
  image->setSprite(sprite);
  return image;
}

Text* write(GameObject& parent, std::string name, const Box& box, std::string text, int fontSize,
            TextAlignment alignment, Color color, bool bold) {
  auto* t = node(parent, std::move(name), box)->addComponent<Text>();
  t->setText(std::move(text));
  t->setFontSize(fontSize);
  t->setAlignment(alignment);
  t->setColor(color);
  t->setBold(bold);
  return t;
}

Button* button(GameObject& parent, std::string name, const Box& box, const char* sprite,
               Color color, std::string caption, int fontSize, Color ink) {
  GameObject* o = node(parent, std::move(name), box);
  // The Image goes on the button's own object, where Selectable::targetGraphic looks when no
  // target is set. The caption sits on a child, so the state tints do not reach it.
  paint(*o, color, sprite);
  write(*o, "Label", span({0, 0}, {1, 1}), std::move(caption), fontSize,
        TextAlignment::MiddleCenter, ink, true);
  return o->addComponent<Button>();
}

}  // namespace eng::ui
