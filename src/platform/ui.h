/// The UI model: widgets are components on scene objects, independent of any renderer. A Canvas
/// roots a tree of RectTransforms laid out in reference-resolution units and scaled to the
/// screen; Images and Texts draw, Buttons, Toggles, Sliders and Scrollbars react to the pointer.
/// Main thread only. Refs held by widgets are generation-checked; a destroyed target is skipped.
#pragma once

#include <array>
#include <functional>
#include <glm/vec2.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/color.h"
#include "platform/component.h"
#include "platform/event.h"
#include "platform/handle.h"
#include "platform/object.h"
#include "platform/reflect.h"

namespace eng {

class Scene;
class Engine;

/// An axis-aligned rectangle in window pixels, origin bottom-left, min inclusive, max exclusive.
struct UiRect {
  glm::vec2 min{0.f};
  glm::vec2 max{0.f};
  glm::vec2 size() const { return max - min; }
  glm::vec2 center() const { return (min + max) * 0.5f; }
  bool contains(glm::vec2 p) const {
    return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y;
  }
  bool empty() const { return !(max.x > min.x && max.y > min.y); }
  bool operator==(const UiRect&) const = default;
};

enum class FillMethod { None, Horizontal, Vertical, Radial360 };
enum class TextAlignment {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};
/// The direction in which a slider's or scroll bar's value grows.
enum class SlideDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

/// Root of a UI tree: the screen, measured in reference units. With scaleWithScreenSize the
/// scale factor blends (in log space) the width ratio and the height ratio to the reference
/// resolution; matchWidthOrHeight 0 follows the width, 1 the height. A screen narrower than
/// minAspect (width / height) scales as one of its width at that aspect, a screen wider than
/// maxAspect as one of its height at that aspect (0: no bound), so a layout made for that range of
/// shapes fits any window and the extra room lies beyond it. Canvases draw in ascending
/// sortOrder, ties in scene order. A Canvas nested under another is laid out as a plain rect.
class Canvas : public Component {
 public:
  glm::vec2 referenceResolution() const { return referenceResolution_; }
  float matchWidthOrHeight() const { return match_; }
  int sortOrder() const { return sortOrder_; }
  bool scaleWithScreenSize() const { return scaleWithScreen_; }
  float minAspect() const { return minAspect_; }
  float maxAspect() const { return maxAspect_; }
  void setReferenceResolution(glm::vec2 r) { referenceResolution_ = r; }
  void setMatchWidthOrHeight(float m);
  void setSortOrder(int order) { sortOrder_ = order; }
  void setScaleWithScreenSize(bool on) { scaleWithScreen_ = on; }
  void setAspectRange(float minAspect, float maxAspect);

  /// Pixels per reference unit on a screen of the given size (1 without scaleWithScreenSize).
  float scaleFactor(int screenWidth, int screenHeight) const;

  static void reflect(TypeBuilder<Canvas>& b);

 protected:
  void awake() override {
    setMatchWidthOrHeight(match_);
    setAspectRange(minAspect_, maxAspect_);
  }

 private:
  glm::vec2 referenceResolution_{1920.f, 1080.f};
  float match_ = 0.5f;
  int sortOrder_ = 0;
  bool scaleWithScreen_ = true;
  float minAspect_ = 0.f;
  float maxAspect_ = 0.f;
};

/// Rectangle of a UI object relative to its parent's rectangle. The anchors are fractions of the
/// parent (equal anchors pin a point, different ones stretch); sizeDelta is the size added to the
/// anchored span; anchoredPosition moves the pivot from its anchored spot. The object's transform
/// scale (x, y) scales the rect and its children about the pivot; rotation is not applied.
/// An object under a canvas without a RectTransform fills its parent.
class RectTransform : public Component {
 public:
  glm::vec2 anchorMin() const { return anchorMin_; }
  glm::vec2 anchorMax() const { return anchorMax_; }
  glm::vec2 pivot() const { return pivot_; }
  glm::vec2 anchoredPosition() const { return anchoredPosition_; }
  glm::vec2 sizeDelta() const { return sizeDelta_; }
  /// Children (not the object itself) are clipped to this rect when drawn and hit-tested.
  bool clipChildren() const { return clipChildren_; }
  void setAnchorMin(glm::vec2 v) { anchorMin_ = v; }
  void setAnchorMax(glm::vec2 v) { anchorMax_ = v; }
  void setAnchors(glm::vec2 min, glm::vec2 max) { anchorMin_ = min, anchorMax_ = max; }
  void setPivot(glm::vec2 v) { pivot_ = v; }
  void setAnchoredPosition(glm::vec2 v) { anchoredPosition_ = v; }
  void setSizeDelta(glm::vec2 v) { sizeDelta_ = v; }
  void setClipChildren(bool on) { clipChildren_ = on; }

  static void reflect(TypeBuilder<RectTransform>& b);

 private:
  glm::vec2 anchorMin_{0.5f};
  glm::vec2 anchorMax_{0.5f};
  glm::vec2 pivot_{0.5f};
  glm::vec2 anchoredPosition_{0.f};
  glm::vec2 sizeDelta_{100.f};
  bool clipChildren_ = false;
};

/// What draws: a colour, a tint that the selectable widgets write, and whether it catches the
/// pointer. Only graphics with raycastTarget set are hit by the pointer.
class Graphic : public Component {
 public:
  Color color() const { return color_; }
  void setColor(Color c) { color_ = c; }
  bool raycastTarget() const { return raycastTarget_; }
  void setRaycastTarget(bool on) { raycastTarget_ = on; }
  /// Multiplies the colour when drawn; written by the Selectable that targets this graphic.
  Color tint() const { return tint_; }
  void setTint(Color c) { tint_ = c; }
  /// color() times tint(), the colour the renderer gets.
  Color drawColor() const;

 protected:
  Color color_ = Color::white();
  Color tint_ = Color::white();
  bool raycastTarget_ = true;
};

/// A coloured rectangle. `sprite` names a shape the renderer knows: "none" (plain), "rounded",
/// "circle" or "icon:<name>". A fill method other than None shows fillAmount (0..1) of it.
/// fillOrigin: horizontal 0 left / 1 right, vertical 0 bottom / 1 top, radial 0 bottom, 1 right,
/// 2 top, 3 left.
class Image : public Graphic {
 public:
  const std::string& sprite() const { return sprite_; }
  void setSprite(std::string s) { sprite_ = std::move(s); }
  FillMethod fillMethod() const { return fillMethod_; }
  void setFillMethod(FillMethod m) { fillMethod_ = m; }
  float fillAmount() const { return fillAmount_; }
  void setFillAmount(float amount);  ///< clamped to 0..1
  int fillOrigin() const { return fillOrigin_; }
  void setFillOrigin(int origin) { fillOrigin_ = origin; }
  bool fillClockwise() const { return fillClockwise_; }
  void setFillClockwise(bool on) { fillClockwise_ = on; }
  /// Degrees counter-clockwise about the rect's pivot. It turns the drawing only: layout, the
  /// clip, the children and the pointer keep the unturned rect.
  float rotation() const { return rotation_; }
  void setRotation(float degrees) { rotation_ = degrees; }

  static void reflect(TypeBuilder<Image>& b);

 protected:
  void awake() override;

 private:
  std::string sprite_ = "none";
  FillMethod fillMethod_ = FillMethod::None;
  float fillAmount_ = 1.f;
  int fillOrigin_ = 0;
  bool fillClockwise_ = true;
  float rotation_ = 0.f;
};

/// A run of text inside the object's rect. fontSize is in reference units (scaled with the
/// canvas); outlineWidth 0 means no outline. The renderer shapes and wraps it. Texts do not catch
/// the pointer unless raycastTarget is set, so labels never shield what lies under them.
class Text : public Graphic {
 public:
  Text();
  const std::string& text() const { return text_; }
  void setText(std::string t) { text_ = std::move(t); }
  int fontSize() const { return fontSize_; }
  void setFontSize(int size) { fontSize_ = size < 1 ? 1 : size; }
  TextAlignment alignment() const { return alignment_; }
  void setAlignment(TextAlignment a) { alignment_ = a; }
  bool bold() const { return bold_; }
  void setBold(bool on) { bold_ = on; }
  Color outlineColor() const { return outlineColor_; }
  void setOutlineColor(Color c) { outlineColor_ = c; }
  float outlineWidth() const { return outlineWidth_; }
  void setOutlineWidth(float w) { outlineWidth_ = w < 0.f ? 0.f : w; }

  static void reflect(TypeBuilder<Text>& b);

 protected:
  void awake() override;

 private:
  std::string text_;
  int fontSize_ = 14;
  TextAlignment alignment_ = TextAlignment::UpperLeft;
  bool bold_ = false;
  Color outlineColor_ = Color::black();
  float outlineWidth_ = 0.f;
};

/// Base of the widgets that react to the pointer. It tints its target graphic (by default the
/// Graphic on its own object) with the colour of its state. A non-interactable widget shows the
/// disabled colour and swallows the pointer: nothing under it is reached either.
class Selectable : public Component {
 public:
  enum class State { Normal, Highlighted, Pressed, Disabled };

  bool interactable() const { return interactable_; }
  void setInteractable(bool on);
  Graphic* targetGraphic() const;
  void setTargetGraphic(Graphic* g);
  Color normalColor() const { return normalColor_; }
  Color highlightedColor() const { return highlightedColor_; }
  Color pressedColor() const { return pressedColor_; }
  Color disabledColor() const { return disabledColor_; }
  void setColors(Color normal, Color highlighted, Color pressed, Color disabled);

  /// The state shown: Disabled while not interactable, else what the pointer does to it.
  State state() const { return interactable_ ? state_ : State::Disabled; }
  /// Written by the event system each frame (Normal, Highlighted or Pressed).
  void setPointerState(State s);

 protected:
  template <class C>
  static void reflectSelectable(TypeBuilder<C>& b) {
    b.field("interactable", &Selectable::interactable_)
        .field("targetGraphic", &Selectable::targetGraphic_)
        .field("normalColor", &Selectable::normalColor_)
        .field("highlightedColor", &Selectable::highlightedColor_)
        .field("pressedColor", &Selectable::pressedColor_)
        .field("disabledColor", &Selectable::disabledColor_)
        .op("setInteractable", &Selectable::setInteractable);
  }
  void awake() override { applyTint(); }
  void onEnable() override { applyTint(); }
  void onDisable() override;

 private:
  void applyTint();

  bool interactable_ = true;
  Ref<Graphic> targetGraphic_;
  Color normalColor_ = Color::white();
  Color highlightedColor_{0.96f, 0.96f, 0.96f, 1.f};
  Color pressedColor_{0.78f, 0.78f, 0.78f, 1.f};
  Color disabledColor_{0.78f, 0.78f, 0.78f, 0.5f};
  State state_ = State::Normal;
  Ref<Graphic> tinted_;  ///< the graphic last tinted, so a new target leaves no stale tint behind
};

/// A push button. onClick fires when the pointer goes down and comes up on it while it is
/// interactable and active, or through uiClick.
class Button : public Selectable {
 public:
  Event& onClick() { return onClick_; }

  static void reflect(TypeBuilder<Button>& b);

 private:
  Event onClick_;
};

/// An on/off switch. A click flips isOn; the graphic object is shown exactly while it is on.
/// onValueChanged (wired listeners, then plain ones, then the bool listeners) fires on each change.
class Toggle : public Selectable {
 public:
  bool isOn() const { return isOn_; }
  void setIsOn(bool on);
  void setIsOnWithoutNotify(bool on);
  GameObject* graphic() const { return graphic_.get(); }
  void setGraphic(GameObject* g);
  Event& onValueChanged() { return onValueChanged_; }
  void addValueListener(std::function<void(bool)> fn) { valueListeners_.push_back(std::move(fn)); }

  static void reflect(TypeBuilder<Toggle>& b);

 protected:
  void awake() override;

 private:
  void showGraphic();

  bool isOn_ = true;
  Ref<GameObject> graphic_;
  Event onValueChanged_;
  std::vector<std::function<void(bool)>> valueListeners_;
};

/// What Slider and Scrollbar share: a value that places a handle along a direction, set with or
/// without notice. A change of value fires onValueChanged, then the C++ value listeners; each kind
/// says how a value is constrained and how it shows.
class ValueSelectable : public Selectable {
 public:
  float value() const { return value_; }
  void setValue(float v);
  void setValueWithoutNotify(float v);
  SlideDirection direction() const { return direction_; }
  void setDirection(SlideDirection d);
  RectTransform* handleRect() const { return handleRect_.get(); }
  void setHandleRect(RectTransform* r);
  Event& onValueChanged() { return onValueChanged_; }
  void addValueListener(std::function<void(float)> fn) { valueListeners_.push_back(std::move(fn)); }

 protected:
  /// The value that a request for `v` gives.
  virtual float constrain(float v) const = 0;
  /// Places the handle (and whatever else shows the value) for the current value.
  virtual void updateVisuals() = 0;
  /// Takes constrain(v) as the value and shows it; notifies only when it changed and `notify`.
  void set(float v, bool notify);

  float value_ = 0.f;
  SlideDirection direction_ = SlideDirection::LeftToRight;
  Ref<RectTransform> handleRect_;
  Event onValueChanged_;

 private:
  std::vector<std::function<void(float)>> valueListeners_;
};

/// A value between minValue and maxValue (either may be the larger), rounded when wholeNumbers.
/// The fill rect's and handle rect's anchors follow the value along the direction. Pressing and
/// dragging on it sets the value from the pointer position along the handle's parent rect (or the
/// fill's parent, or the slider itself). onValueChanged fires on each change of value.
class Slider : public ValueSelectable {
 public:
  float minValue() const { return minValue_; }
  float maxValue() const { return maxValue_; }
  bool wholeNumbers() const { return wholeNumbers_; }
  void setMinValue(float v);
  void setMaxValue(float v);
  void setWholeNumbers(bool on);
  /// The value as 0..1 of the range (0 when the range is empty).
  float normalizedValue() const;
  void setNormalizedValue(float t);
  RectTransform* fillRect() const { return fillRect_.get(); }
  void setFillRect(RectTransform* r);

  static void reflect(TypeBuilder<Slider>& b);

 protected:
  void awake() override;
  float constrain(float v) const override;
  void updateVisuals() override;

 private:
  float minValue_ = 0.f;
  float maxValue_ = 1.f;
  bool wholeNumbers_ = false;
  Ref<RectTransform> fillRect_;
};

/// A value 0..1 with a handle that covers `size` (0..1) of the bar. numberOfSteps above 1 snaps
/// the value to that many evenly spaced positions. Dragging on it centres the handle under the
/// pointer (keeping the grab offset when the press was on the handle). onValueChanged fires on
/// each change, and so do the C++ value listeners.
class Scrollbar : public ValueSelectable {
 public:
  float size() const { return size_; }
  void setSize(float s);
  int numberOfSteps() const { return numberOfSteps_; }
  void setNumberOfSteps(int n);

  static void reflect(TypeBuilder<Scrollbar>& b);

 protected:
  void awake() override;
  float constrain(float v) const override;
  void updateVisuals() override;

 private:
  float size_ = 0.2f;
  int numberOfSteps_ = 0;
};

/// Registers Canvas, RectTransform, Image, Text, Button, Toggle, Slider and Scrollbar.
void registerUiComponents(Registry& registry);

/// Clicks a Button (fires onClick) or a Toggle (flips it) on `widget`, as the pointer would,
/// but without checking what covers it. False, with nothing done, when the widget is inactive,
/// its component disabled or not interactable; false with a "UI:" error line when it has neither.
bool uiClick(GameObject& widget);

/// The topmost active raycast-target graphic's object under `px` (window pixels, origin
/// bottom-left) on a screen of `screen` pixels; null when the pointer hits no UI.
GameObject* uiHitTest(Scene& scene, glm::vec2 px, glm::ivec2 screen);
/// The same over the active scene and the surviving scene, at the engine's screen size.
GameObject* uiHitTest(Engine& engine, glm::vec2 px);

/// The rect `object` occupies on a screen of `screen` pixels; empty when it is not under an
/// active canvas. Tests and the harness aim the pointer with it.
UiRect uiScreenRect(GameObject& object, glm::ivec2 screen);

// Scene data names the enums by text: "radial360", "middleCenter", "bottomToTop".
template <>
struct FieldCodec<FillMethod> {
  static const char* kind() { return "fill method: none, horizontal, vertical, radial360"; }
  static bool decode(const FieldValue& v, FillMethod& out, ResolveContext&, std::string& err);
};

template <>
struct FieldCodec<TextAlignment> {
  static const char* kind() {
    return "alignment: upperLeft, upperCenter, upperRight, middleLeft, middleCenter, middleRight, "
           "lowerLeft, lowerCenter, lowerRight";
  }
  static bool decode(const FieldValue& v, TextAlignment& out, ResolveContext&, std::string& err);
};

template <>
struct FieldCodec<SlideDirection> {
  static const char* kind() {
    return "direction: leftToRight, rightToLeft, bottomToTop, topToBottom";
  }
  static bool decode(const FieldValue& v, SlideDirection& out, ResolveContext&, std::string& err);
};

}  // namespace eng
