// Widget state: clamping, tints, and the anchors that sliders and scroll bars drive.

#include <algorithm>
#include <cmath>

#include "platform/field_codec.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "platform/ui_panel.h"

namespace eng {
namespace {

// NaN needs its own case because its comparisons are false, so std::clamp would hand it back
// unchanged.
float clamp01(float v) {
  return std::isnan(v) ? 0.f : std::clamp(v, 0.f, 1.f);
}

// Works channel by channel, alpha included, so white changes nothing and two alphas of 0.5 give
// 0.25.
Color multiply(Color a, Color b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

bool horizontal(SlideDirection d) {
  return d == SlideDirection::LeftToRight || d == SlideDirection::RightToLeft;
}
// True for the directions that run against the anchor axis, whose 0 is at the left and at the
// bottom.
bool reversed(SlideDirection d) {
  return d == SlideDirection::RightToLeft || d == SlideDirection::TopToBottom;
}

// Sets the anchors of `rt` to span [from, to] of its parent along the direction's axis and all
// of the other axis; the layout then places fills and handles with no code of their own.
void spanAlong(RectTransform* rt, SlideDirection d, float from, float to) {
  if (!rt) return;
  // Mirrors the span and swaps its ends, so that `from` stays the smaller: 0 to 0.3 becomes 0.7 to
  // 1. The pair is computed from both old values before either is overwritten.
  if (reversed(d)) std::tie(from, to) = std::pair(1.f - to, 1.f - from);
  glm::vec2 min{0.f}, max{1.f};
  int axis = horizontal(d) ? 0 : 1;
  min[axis] = from;
  max[axis] = to;
  rt->setAnchors(min, max);
}

// The event fires first, then the listeners in the order of the list. `value` is a copy, so each
// listener of this round gets the same one, even if an earlier listener changes the widget.
template <class T>
void notifyAll(Event& event, const std::vector<std::function<void(T)>>& listeners, T value) {
  event.invoke();
  auto copy = listeners;  // a listener may subscribe another
  for (auto& fn : copy) fn(value);
}

}  // namespace

// ---- Canvas -----------------------------------------------------------------------------------

void Canvas::setMatchWidthOrHeight(float m) {
  match_ = clamp01(m);
}

// Returns 1 when scaling is off or a size is not positive, which also keeps zero and negative
// ratios out of the logarithms. With a reference of 800 by 600 and a screen of 1600 by 600, match
// 0 follows the width and gives 2, while match 1 follows the height and gives 1.
float Canvas::scaleFactor(int screenWidth, int screenHeight) const {
  if (!scaleWithScreen_) return 1.f;
  if (screenWidth <= 0 || screenHeight <= 0 || referenceResolution_.x <= 0.f ||
      referenceResolution_.y <= 0.f)
    return 1.f;
  float w = static_cast<float>(screenWidth), h = static_cast<float>(screenHeight);
  // A screen outside the aspect range is scaled as if it were cut down to the nearest allowed
  // shape. With a minimum of 1, 600 by 1200 counts as 600 by 600; with a maximum of 2, 2400 by 600
  // counts as 1200 by 600.
  if (minAspect_ > 0.f && w < h * minAspect_) h = w / minAspect_;
  if (maxAspect_ > 0.f && w > h * maxAspect_) w = h * maxAspect_;
  // Log space, so that a screen twice as wide and half as high at match 0.5 keeps scale 1.
  float logW = std::log2(w / referenceResolution_.x);
  float logH = std::log2(h / referenceResolution_.y);
  return std::exp2(logW + (logH - logW) * match_);
}

// 0 means no limit on that side, and a negative value is stored as 0.
void Canvas::setAspectRange(float minAspect, float maxAspect) {
  minAspect_ = std::max(minAspect, 0.f);
  maxAspect_ = std::max(maxAspect, 0.f);
}

void Canvas::reflect(TypeBuilder<Canvas>& b) {
  b.notSimulationState()
      .field("referenceResolution", &Canvas::referenceResolution_)
      .field("matchWidthOrHeight", &Canvas::match_)
      .field("sortOrder", &Canvas::sortOrder_)
      .field("scaleWithScreenSize", &Canvas::scaleWithScreen_)
      .field("minAspect", &Canvas::minAspect_)
      .field("maxAspect", &Canvas::maxAspect_);
}

// ---- RectTransform ----------------------------------------------------------------------------

void RectTransform::reflect(TypeBuilder<RectTransform>& b) {
  b.notSimulationState()
      .field("anchorMin", &RectTransform::anchorMin_)
      .field("anchorMax", &RectTransform::anchorMax_)
      .field("pivot", &RectTransform::pivot_)
      .field("anchoredPosition", &RectTransform::anchoredPosition_)
      .field("sizeDelta", &RectTransform::sizeDelta_)
      .field("clipChildren", &RectTransform::clipChildren_);
}

// ---- Graphics ---------------------------------------------------------------------------------

Color Graphic::drawColor() const {
  // The widget's tint is kept apart from the graphic's own colour, so Selectable can change or
  // clear it without losing that colour.
  return multiply(color_, tint_);
}

void Image::setFillAmount(float amount) {
  fillAmount_ = clamp01(amount);
}

// Loaded fields are written straight to the members, past setFillAmount, so the range is restored
// here.
void Image::awake() {
  fillAmount_ = clamp01(fillAmount_);
}

void Image::reflect(TypeBuilder<Image>& b) {
  b.field("color", &Image::color_)
      .field("raycastTarget", &Image::raycastTarget_)
      .field("sprite", &Image::sprite_)
      .field("fillMethod", &Image::fillMethod_)
      .field("fillAmount", &Image::fillAmount_)
      .field("fillOrigin", &Image::fillOrigin_)
      .field("fillClockwise", &Image::fillClockwise_)
      .field("rotation", &Image::rotation_)
      .op("setFillAmount", &Image::setFillAmount);
}

// Both members belong to a base class, so they are set in the body. They are defaults: scene data
// that names "color" or "raycastTarget" replaces them.
Text::Text() {
  raycastTarget_ = false;
  color_ = {0.196f, 0.196f, 0.196f, 1.f};
}

void Text::awake() {
  if (fontSize_ < 1) fontSize_ = 1;
  if (outlineWidth_ < 0.f) outlineWidth_ = 0.f;
}

void Text::reflect(TypeBuilder<Text>& b) {
  b.field("text", &Text::text_)
      .field("color", &Text::color_)
      .field("raycastTarget", &Text::raycastTarget_)
      .field("fontSize", &Text::fontSize_)
      .field("alignment", &Text::alignment_)
      .field("bold", &Text::bold_)
      .field("outlineColor", &Text::outlineColor_)
      .field("outlineWidth", &Text::outlineWidth_)
      .op("setText", &Text::setText);
}

// ---- Selectable -------------------------------------------------------------------------------

void Selectable::setInteractable(bool on) {
  interactable_ = on;
  applyTint();
}

// An assigned graphic wins; the lookup with getComponent is used only while none is assigned. It
// is worked out at each call, so the answer can change between two calls, which is why applyTint
// remembers what it tinted.
Graphic* Selectable::targetGraphic() const {
  if (!targetGraphic_.isNull()) return targetGraphic_.get();
  return getComponent<Graphic>();
}

void Selectable::setTargetGraphic(Graphic* g) {
  targetGraphic_ = g;
  applyTint();
}

void Selectable::setColors(Color normal, Color highlighted, Color pressed, Color disabled) {
  normalColor_ = normal;
  highlightedColor_ = highlighted;
  pressedColor_ = pressed;
  disabledColor_ = disabled;
  applyTint();
}

// Repeated reports of the same state cost nothing. Only the pointer's state is stored here; what
// gets drawn is decided by state() in applyTint.
void Selectable::setPointerState(State s) {
  if (state_ == s) return;
  state_ = s;
  applyTint();
}

void Selectable::onDisable() {
  // A switched-off widget leaves its graphic as if it had never been tinted.
  if (Graphic* g = tinted_.get()) g->setTint(Color::white());
  tinted_ = nullptr;
  // Without this a widget switched off while pressed would still count as pressed when it is
  // switched on again.
  state_ = State::Normal;
}

// Called after each change to the colours, the target or the state. tinted_ holds the graphic that
// carries this widget's tint; when the target changes, the former one goes back to white first, or
// it would keep the tint for good.
void Selectable::applyTint() {
  Graphic* target = targetGraphic();
  Graphic* previous = tinted_.get();
  if (previous && previous != target) previous->setTint(Color::white());
  tinted_ = target;
  if (!target) return;
  switch (state()) {
    case State::Normal:
      target->setTint(normalColor_);
      break;
    case State::Highlighted:
      target->setTint(highlightedColor_);
      break;
    case State::Pressed:
      target->setTint(pressedColor_);
      break;
    case State::Disabled:
      target->setTint(disabledColor_);
      break;
  }
}

void Button::reflect(TypeBuilder<Button>& b) {
  reflectSelectable(b);
  b.field("onClick", &Button::onClick_);
}

// ---- Toggle -----------------------------------------------------------------------------------

void Toggle::setIsOn(bool on) {
  if (on == isOn_) return;
  setIsOnWithoutNotify(on);
  // Runs after the state and the graphic are updated, so a listener that looks at the toggle finds
  // the new state.
  notifyAll(onValueChanged_, valueListeners_, isOn_);
}

void Toggle::setIsOnWithoutNotify(bool on) {
  isOn_ = on;
  showGraphic();
}

void Toggle::setGraphic(GameObject* g) {
  graphic_ = g;
  showGraphic();
}

void Toggle::showGraphic() {
  // Does nothing without a graphic. Comparing with the object's own flag avoids a setActive call
  // that would change nothing.
  if (GameObject* g = graphic_.get(); g && g->activeSelf() != isOn_) g->setActive(isOn_);
}

// Loading writes isOn_ directly, so the graphic is brought in line here. Listeners are not called
// for the loaded state.
void Toggle::awake() {
  Selectable::awake();
  showGraphic();
}

// The "isOn" field writes the member alone, while the "setIsOn" operation goes through the setter
// and so updates the graphic and notifies.
void Toggle::reflect(TypeBuilder<Toggle>& b) {
  reflectSelectable(b);
  b.field("isOn", &Toggle::isOn_)
      .field("graphic", &Toggle::graphic_)
      .field("onValueChanged", &Toggle::onValueChanged_)
      .op("setIsOn", &Toggle::setIsOn);
}

// ---- ValueSelectable --------------------------------------------------------------------------

void ValueSelectable::set(float v, bool notify) {
  // The common path for each value change of sliders and scroll bars, whose own constrain() and
  // updateVisuals() do the specific work. The comparison uses the constrained value: a
  // whole-number slider at 3 that is set to 3.2 stays at 3 and notifies nobody.
  float next = constrain(v);
  bool changed = next != value_;
  value_ = next;
  // Runs even when the value is unchanged, because a new range moves the handle at the same value.
  // It comes before the notification, so listeners see the widget up to date.
  updateVisuals();
  if (changed && notify) notifyAll(onValueChanged_, valueListeners_, value_);
}

void ValueSelectable::setValue(float v) {
  set(v, true);
}
void ValueSelectable::setValueWithoutNotify(float v) {
  set(v, false);
}
void ValueSelectable::setDirection(SlideDirection d) {
  direction_ = d;
  updateVisuals();
}
void ValueSelectable::setHandleRect(RectTransform* r) {
  handleRect_ = r;
  updateVisuals();
}

// ---- Slider -----------------------------------------------------------------------------------

float Slider::constrain(float v) const {
  if (std::isnan(v)) v = minValue_;
  // std::clamp requires its low bound not to exceed the high one, so the bounds are sorted; a
  // slider may have minValue above maxValue.
  v = std::clamp(v, std::min(minValue_, maxValue_), std::max(minValue_, maxValue_));
  return wholeNumbers_ ? std::round(v) : v;
}

// Applies the current value again under the new range. With 0 to 10 and a value of 2, a minimum of
// 5 moves the value to 5 and notifies; a value of 7 stays, but its handle moves.
void Slider::setMinValue(float v) {
  minValue_ = v;
  set(value_, true);
}
void Slider::setMaxValue(float v) {
  maxValue_ = v;
  set(value_, true);
}
void Slider::setWholeNumbers(bool on) {
  wholeNumbers_ = on;
  set(value_, true);
}

// An empty range gives 0 instead of dividing by zero. A reversed range works, as both differences
// are negative: from 10 to 0, the value 7.5 gives -2.5 / -10 = 0.25.
float Slider::normalizedValue() const {
  if (maxValue_ == minValue_) return 0.f;
  return clamp01((value_ - minValue_) / (maxValue_ - minValue_));
}

// The inverse of normalizedValue, except that whole numbers round: over 10 to 20, 0.25 means 12.5,
// which is stored as 13 and reads back as 0.3. It notifies like setValue.
void Slider::setNormalizedValue(float t) {
  setValue(minValue_ + (maxValue_ - minValue_) * clamp01(t));
}

void Slider::setFillRect(RectTransform* r) {
  fillRect_ = r;
  updateVisuals();
}

// The fill spans from the start to t, and the handle gets a span of no width at t. At t = 0.3 from
// right to left, the fill covers 0.7 to 1 and the handle sits at 0.7.
void Slider::updateVisuals() {
  float t = normalizedValue();
  spanAlong(fillRect_.get(), direction_, 0.f, t);
  spanAlong(handleRect_.get(), direction_, t, t);
}

void Slider::awake() {
  Selectable::awake();
  value_ = constrain(value_);  // scene data may list value before its range
  updateVisuals();
}

void Slider::reflect(TypeBuilder<Slider>& b) {
  reflectSelectable(b);
  b.field("minValue", &Slider::minValue_)
      .field("maxValue", &Slider::maxValue_)
      .field("wholeNumbers", &Slider::wholeNumbers_)
      .field("value", &Slider::value_)
      .field("direction", &Slider::direction_)
      .field("fillRect", &Slider::fillRect_)
      .field("handleRect", &Slider::handleRect_)
      .field("onValueChanged", &Slider::onValueChanged_)
      .op("setValue", &Slider::setValue);
}

// ---- Scrollbar --------------------------------------------------------------------------------

float Scrollbar::constrain(float v) const {
  v = clamp01(v);
  // Snaps to evenly spaced stops that include both ends. Five steps give 0, 0.25, 0.5, 0.75 and 1,
  // so 0.3 becomes round(1.2) / 4 = 0.25. With 0 or 1 step the bar moves freely, and the division
  // by zero at 1 is avoided.
  if (numberOfSteps_ > 1) v = std::round(v * (numberOfSteps_ - 1)) / (numberOfSteps_ - 1);
  return v;
}

void Scrollbar::setSize(float s) {
  size_ = clamp01(s);
  updateVisuals();
}
void Scrollbar::setNumberOfSteps(int n) {
  numberOfSteps_ = std::max(n, 0);
  set(value_, true);
}

void Scrollbar::updateVisuals() {
  // The value moves the handle through the space it leaves free, so it stays inside the bar. With
  // size 0.2, value 0.5 spans 0.4 to 0.6 and value 1 spans 0.8 to 1; with size 1 the handle fills
  // the bar at any value.
  float from = value_ * (1.f - size_);
  spanAlong(handleRect_.get(), direction_, from, from + size_);
}

// Brings loaded fields into range without notifying. The size has to be clamped before
// updateVisuals, which relies on it lying between 0 and 1.
void Scrollbar::awake() {
  Selectable::awake();
  size_ = clamp01(size_);
  numberOfSteps_ = std::max(numberOfSteps_, 0);
  value_ = constrain(value_);
  updateVisuals();
}

void Scrollbar::reflect(TypeBuilder<Scrollbar>& b) {
  reflectSelectable(b);
  b.field("value", &Scrollbar::value_)
      .field("size", &Scrollbar::size_)
      .field("numberOfSteps", &Scrollbar::numberOfSteps_)
      .field("direction", &Scrollbar::direction_)
      .field("handleRect", &Scrollbar::handleRect_)
      .field("onValueChanged", &Scrollbar::onValueChanged_)
      .op("setValue", &Scrollbar::setValue);
}

// ---- Registration and names -------------------------------------------------------------------

void registerUiComponents(Registry& registry) {
  registry.add<Canvas>("Canvas");
  registry.add<RectTransform>("RectTransform");
  registry.add<Image>("Image");
  registry.add<Text>("Text");
  registry.add<Button>("Button");
  registry.add<Toggle>("Toggle");
  registry.add<Slider>("Slider");
  registry.add<Scrollbar>("Scrollbar");
  registry.add<UiPanel>("UiPanel");
}

namespace {

// Matches the whole name, case included. On failure `out` is left alone and `err` names the kind
// of value expected, such as "expected one of the fill method names".
template <class E, std::size_t N>
bool decodeNamed(const FieldValue& v, E& out, const std::array<std::pair<const char*, E>, N>& names,
                 const char* what, std::string& err) {
  if (v.is_string())
    for (auto& [name, value] : names)
      if (v.get<std::string>() == name) return out = value, true;
  err = std::string("expected one of the ") + what + " names";
  return false;
}

// The count in the type must match the entries. If it were larger, the spare entries would have a
// null name, which decodeNamed would then compare as text.
constexpr std::array<std::pair<const char*, FillMethod>, 4> kFillMethodNames{{
    {"none", FillMethod::None},
    {"horizontal", FillMethod::Horizontal},
    {"vertical", FillMethod::Vertical},
    {"radial360", FillMethod::Radial360},
}};

constexpr std::array<std::pair<const char*, TextAlignment>, 9> kTextAlignmentNames{{
    {"upperLeft", TextAlignment::UpperLeft},
    {"upperCenter", TextAlignment::UpperCenter},
    {"upperRight", TextAlignment::UpperRight},
    {"middleLeft", TextAlignment::MiddleLeft},
    {"middleCenter", TextAlignment::MiddleCenter},
    {"middleRight", TextAlignment::MiddleRight},
    {"lowerLeft", TextAlignment::LowerLeft},
    {"lowerCenter", TextAlignment::LowerCenter},
    {"lowerRight", TextAlignment::LowerRight},
}};

constexpr std::array<std::pair<const char*, SlideDirection>, 4> kSlideDirectionNames{{
    {"leftToRight", SlideDirection::LeftToRight},
    {"rightToLeft", SlideDirection::RightToLeft},
    {"bottomToTop", SlideDirection::BottomToTop},
    {"topToBottom", SlideDirection::TopToBottom},
}};

}  // namespace

// The context parameter has no name because a fixed table is enough here; nothing has to be looked
// up in the scene.
bool FieldCodec<FillMethod>::decode(const FieldValue& v, FillMethod& out, ResolveContext&,
                                    std::string& err) {
  return decodeNamed(v, out, kFillMethodNames, "fill method", err);
}

bool FieldCodec<TextAlignment>::decode(const FieldValue& v, TextAlignment& out, ResolveContext&,
                                       std::string& err) {
  return decodeNamed(v, out, kTextAlignmentNames, "alignment", err);
}

bool FieldCodec<SlideDirection>::decode(const FieldValue& v, SlideDirection& out, ResolveContext&,
                                        std::string& err) {
  return decodeNamed(v, out, kSlideDirectionNames, "direction", err);
}

}  // namespace eng
