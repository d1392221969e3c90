// The UI event system: pointer to widget, press to click, drag to value.

#include "engine/ui_input.h"

#include <algorithm>
#include <array>
#include <exception>
#include <map>

#include "engine/ui_layout.h"
#include "engine/ui_navigation.h"
#include "platform/engine.h"
#include "platform/log.h"

namespace eng {
namespace {

// What one pointer is doing to the UI across frames. Refs, so a widget destroyed mid-press is
// simply gone rather than dangling.
struct PointerState {
  Ref<Selectable> pressed;
  Ref<Selectable> dragging;
  glm::vec2 grabOffset{0.f};
};

// Per pointer id; one engine runs at a time, so one table serves.
std::map<PointerId, PointerState>& pointerStates() {
  static std::map<PointerId, PointerState> states;
  return states;
}

std::array<Scene*, 2> uiScenes(Engine& engine) {
  return {&engine.scenes().active(), &engine.scenes().persistent()};
}

glm::ivec2 screenOf(Engine& engine) {
  return {engine.device().screenWidth(), engine.device().screenHeight()};
}

// Listeners are game code; one that throws is logged and the frame goes on.
template <class F>
void runGuarded(Selectable& widget, const char* what, F&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    Log::exception("UI: " + std::string(what) + " of \"" + widget.gameObject().path() +
                   "\" threw: " + e.what());
  } catch (...) {
    Log::exception("UI: " + std::string(what) + " of \"" + widget.gameObject().path() +
                   "\" threw a non-standard exception");
  }
}

bool horizontal(SlideDirection d) {
  return d == SlideDirection::LeftToRight || d == SlideDirection::RightToLeft;
}

// Where `p` lies along the direction's axis of `r`, 0 at the start of the value range.
float along(SlideDirection d, glm::vec2 p, const UiRect& r) {
  int axis = horizontal(d) ? 0 : 1;
  float length = r.size()[axis];
  float u = length > 0.f ? (p[axis] - r.min[axis]) / length : 0.f;
  if (d == SlideDirection::RightToLeft || d == SlideDirection::TopToBottom) u = 1.f - u;
  return u;
}

// The rect a handle or fill moves in: the parent of the handle (or fill), else the widget.
UiRect trackOf(Selectable& widget, RectTransform* moving, const UiLayout& layout) {
  if (moving)
    if (GameObject* parent = moving->gameObject().transform().parent())
      if (const UiNode* node = layout.find(parent)) return node->rect;
  const UiNode* own = layout.find(&widget.gameObject());
  return own ? own->rect : UiRect{};
}

RectTransform* handleOf(Selectable& widget) {
  if (auto* slider = dynamic_cast<Slider*>(&widget)) return slider->handleRect();
  if (auto* bar = dynamic_cast<Scrollbar*>(&widget)) return bar->handleRect();
  return nullptr;
}

bool draggable(Selectable& widget) {
  return dynamic_cast<Slider*>(&widget) || dynamic_cast<Scrollbar*>(&widget);
}

void dragTo(Selectable& widget, glm::vec2 p, glm::vec2 grabOffset, const UiLayout& layout) {
  glm::vec2 aim = p - grabOffset;
  if (auto* slider = dynamic_cast<Slider*>(&widget)) {
    RectTransform* moving = slider->handleRect() ? slider->handleRect() : slider->fillRect();
    UiRect track = trackOf(widget, moving, layout);
    if (track.empty()) return;
    float t = along(slider->direction(), aim, track);
    runGuarded(widget, "onValueChanged", [&] { slider->setNormalizedValue(t); });
  } else if (auto* bar = dynamic_cast<Scrollbar*>(&widget)) {
    UiRect track = trackOf(widget, bar->handleRect(), layout);
    if (track.empty() || bar->size() >= 1.f) return;
    // The handle's centre travels over the track less one handle length.
    float u = along(bar->direction(), aim, track);
    float v = (u - bar->size() * 0.5f) / (1.f - bar->size());
    runGuarded(widget, "onValueChanged", [&] { bar->setValue(v); });
  }
}

void beginDrag(Selectable& widget, glm::vec2 p, const UiLayout& layout, PointerState& state) {
  state.dragging = &widget;
  state.grabOffset = glm::vec2(0.f);
  // A press on the handle keeps the handle where it was grabbed; elsewhere it jumps to the pointer.
  if (RectTransform* handle = handleOf(widget))
    if (const UiNode* node = layout.find(&handle->gameObject()); node && node->rect.contains(p))
      state.grabOffset = p - node->rect.center();
  dragTo(widget, p, state.grabOffset, layout);
}

// Where one pointer is this frame and what it holds down.
struct PointerAt {
  Selectable* over;
  Selectable* pressed;
  bool held;
};

// A widget shows pressed while any pointer holds it down, and highlighted while one is over it
// that holds nothing else down.
void updateStates(const UiLayout& layout, const std::vector<PointerAt>& pointers) {
  for (const UiNode& node : layout.nodes)
    for (auto& c : node.object->components()) {
      auto* s = dynamic_cast<Selectable*>(c.get());
      if (!s || !s->isActiveAndEnabled()) continue;  // a click may have closed its panel
      Selectable::State state = Selectable::State::Normal;
      for (const PointerAt& p : pointers) {
        if (p.pressed == s && p.held) {
          state = Selectable::State::Pressed;
          break;
        }
        if (p.over == s && (!p.held || p.pressed == s)) state = Selectable::State::Highlighted;
      }
      s->setPointerState(state);
    }
}

}  // namespace

// It takes the event even when it is not interactable, so a disabled button still shields what
// lies below it.
Selectable* uiHandlerFor(GameObject* hit) {
  for (GameObject* o = hit; o; o = o->transform().parent())
    for (Selectable* s : o->getComponents<Selectable>())
      if (s->isActiveAndEnabled()) return s;
  return nullptr;
}

void uiFireClick(Selectable& widget) {
  if (auto* button = dynamic_cast<Button*>(&widget))
    runGuarded(widget, "onClick", [&] { button->onClick().invoke(); });
  else if (auto* toggle = dynamic_cast<Toggle*>(&widget))
    runGuarded(widget, "onValueChanged", [&] { toggle->setIsOn(!toggle->isOn()); });
}

namespace {

// One pointer's press, drag and release; what it is over and holds, for the widget states.
PointerAt pointerStep(const Pointer& in, const UiLayout& layout, PointerState& state) {
  const glm::vec2 p = in.position;
  const UiNode* hit = layout.hitTest(p);
  Selectable* over = hit ? uiHandlerFor(hit->object) : nullptr;

  if (in.pressed) {
    state.pressed = nullptr;
    state.dragging = nullptr;
    if (over && over->interactable()) {
      state.pressed = over;
      if (draggable(*over)) beginDrag(*over, p, layout, state);
    }
  } else if (Selectable* dragged = state.dragging.get(); dragged && in.held) {
    if (dragged->interactable() && dragged->isActiveAndEnabled())
      dragTo(*dragged, p, state.grabOffset, layout);
  }

  if (in.released) {
    if (Selectable* dragged = state.dragging.get();
        dragged && !in.pressed && dragged->interactable() && dragged->isActiveAndEnabled())
      dragTo(*dragged, p, state.grabOffset, layout);
    Selectable* pressed = state.pressed.get();
    state.pressed = nullptr;
    state.dragging = nullptr;
    if (pressed && pressed == over && pressed->interactable() && pressed->isActiveAndEnabled())
      uiFireClick(*pressed);
  }
  return {over, state.pressed.get(), in.held};
}

// Each pointer works the UI on its own, so two fingers press two buttons at once. Returns the
// pointers that went down on a graphic.
std::vector<PointerId> pointersStep(const Input& input, const UiLayout& layout) {
  auto& states = pointerStates();
  std::vector<PointerAt> at;
  std::vector<PointerId> pressedOnUi;
  for (const Pointer& pointer : input.uiPointers()) {
    if (pointer.pressed && layout.hitTest(pointer.position)) pressedOnUi.push_back(pointer.id);
    at.push_back(pointerStep(pointer, layout, states[pointer.id]));
  }
  std::erase_if(states, [&](const auto& entry) {
    const auto& all = input.uiPointers();
    return std::none_of(all.begin(), all.end(),
                        [&](const Pointer& p) { return p.id == entry.first && p.held; });
  });
  // A click may have switched things off or on; the states follow the next frame's layout.
  updateStates(layout, at);
  return pressedOnUi;
}

}  // namespace

void uiProcessInput(Engine& engine) {
  Input& in = engine.input();
  // With no pointer and no navigation there is nothing to hover, press, drag or focus, and every
  // widget is still in the state it started in, so the layout need not be solved at all (most
  // headless frames).
  const bool pointer = in.pointerPresent();
  if (!pointer && !uiNavigationPending(in)) return;
  auto scenes = uiScenes(engine);
  UiLayout layout = solveUiLayout(scenes, screenOf(engine));
  // A pointer that goes down on a graphic belongs to the UI until it lifts (Pointer::onUi).
  if (pointer)
    for (PointerId id : pointersStep(in, layout)) in.setOnUi(id);
  uiNavigate(engine, layout);
}

bool uiClick(GameObject& widget) {
  Selectable* target = widget.getComponent<Button>();
  if (!target) target = widget.getComponent<Toggle>();
  if (!target) {
    Log::error("UI: \"" + widget.path() + "\" has no Button or Toggle to click");
    return false;
  }
  if (!widget.activeInHierarchy() || !target->isActiveAndEnabled() || !target->interactable())
    return false;
  uiFireClick(*target);
  return true;
}

GameObject* uiHitTest(Scene& scene, glm::vec2 px, glm::ivec2 screen) {
  std::array<Scene*, 1> scenes{&scene};
  UiLayout layout = solveUiLayout(scenes, screen);
  const UiNode* hit = layout.hitTest(px);
  return hit ? hit->object : nullptr;
}

GameObject* uiHitTest(Engine& engine, glm::vec2 px) {
  auto scenes = uiScenes(engine);
  UiLayout layout = solveUiLayout(scenes, screenOf(engine));
  const UiNode* hit = layout.hitTest(px);
  return hit ? hit->object : nullptr;
}

UiRect uiScreenRect(GameObject& object, glm::ivec2 screen) {
  std::array<Scene*, 1> scenes{&object.scene()};
  UiLayout layout = solveUiLayout(scenes, screen);
  const UiNode* node = layout.find(&object);
  return node ? node->rect : UiRect{};
}

}  // namespace eng
