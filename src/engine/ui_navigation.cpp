// Keyboard and gamepad navigation: a focus that moves between reachable widgets.

#include "engine/ui_navigation.h"

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/ui_input.h"
#include "engine/ui_layout.h"
#include "platform/engine.h"
#include "platform/field_codec.h"
#include "platform/ui_panel.h"

namespace eng {
namespace {

constexpr std::array kUp{"up", "pad up"};
constexpr std::array kDown{"down", "pad down"};
constexpr std::array kLeft{"left", "pad left"};
constexpr std::array kRight{"right", "pad right"};
constexpr std::array kSubmit{"return", "keypad enter", "pad a"};
constexpr std::array kBack{"escape", "pad b"};

// A step sideways costs this much more than a step in the asked direction, so that the focus
// keeps to its row or column when there is a widget there.
constexpr float kSidewaysWeight = 3.f;

// Across frames, as the pointer state is; one engine runs at a time.
struct NavState {
  Ref<Selectable> focused;
  Ref<GameObject> ring;   ///< the focused widget's "Focus" child, shown while it has the focus
  Ref<UiPanel> top;       ///< the topmost panel of the previous frame
  bool keyboard = false;  ///< the last input was a navigation key rather than the pointer
  glm::vec2 pointer{std::numeric_limits<float>::quiet_NaN()};
};

NavState& navState() {
  static NavState state;
  return state;
}

template <std::size_t N>
bool pressed(const Input& in, const std::array<const char*, N>& names) {
  for (const char* n : names)
    if (in.keyPressed(n)) return true;
  return false;
}

// The press clicked a widget: a shortcut on the same key must not click another one.
template <std::size_t N>
void consume(Input& in, const std::array<const char*, N>& names) {
  for (const char* n : names) in.consumeKeyPress(n);
}

struct Candidate {
  Selectable* widget;
  UiRect rect;
};

bool isDescendant(const GameObject& object, const GameObject& ancestor) {
  for (const GameObject* o = &object; o; o = o->transform().parent())
    if (o == &ancestor) return true;
  return false;
}

// What the pointer could press: enabled, interactable, and its own at its centre (a lock overlay
// or a modal panel's backdrop over it hides it from the keyboard as it does from the mouse).
bool reachable(const UiLayout& layout, const UiNode& node, Selectable& s) {
  if (!s.isActiveAndEnabled() || !s.interactable() || node.rect.empty()) return false;
  const glm::vec2 c = node.rect.center();
  if (!node.clip.contains(c)) return false;
  const UiNode* hit = layout.hitTest(c);
  return hit && uiHandlerFor(hit->object) == &s;
}

std::vector<Candidate> candidates(const UiLayout& layout) {
  std::vector<Candidate> out;
  for (const UiNode& node : layout.nodes)
    for (Selectable* s : node.object->getComponents<Selectable>())
      if (reachable(layout, node, *s)) out.push_back({s, node.rect});
  return out;
}

const Candidate* find(const std::vector<Candidate>& all, const Selectable* s) {
  for (const Candidate& c : all)
    if (c.widget == s) return &c;
  return nullptr;
}

UiPanel* topmostPanel(const UiLayout& layout) {
  UiPanel* top = nullptr;
  for (const UiNode& node : layout.nodes)
    if (auto* p = node.object->getComponent<UiPanel>(); p && p->enabled()) top = p;
  return top;
}

// The panel's first widget, else the uppermost, then leftmost widget inside the panel, else
// anywhere.
Selectable* defaultFocus(const std::vector<Candidate>& all, UiPanel* panel) {
  if (panel)
    if (Selectable* first = panel->firstSelected.get(); first && find(all, first)) return first;
  const Candidate* best = nullptr;
  bool bestInside = false;
  for (const Candidate& c : all) {
    const bool inside = panel && isDescendant(c.widget->gameObject(), panel->gameObject());
    const bool better = !best || (inside && !bestInside) ||
                        (inside == bestInside &&
                         (c.rect.max.y > best->rect.max.y ||
                          (c.rect.max.y == best->rect.max.y && c.rect.min.x < best->rect.min.x)));
    if (better) best = &c, bestInside = inside;
  }
  return best ? best->widget : nullptr;
}

// The gap between two intervals on one axis; 0 when they overlap.
float gap(float aMin, float aMax, float bMin, float bMax) {
  return std::max({0.f, bMin - aMax, aMin - bMax});
}

Selectable* neighbour(const std::vector<Candidate>& all, const Candidate& from, glm::vec2 dir) {
  const glm::vec2 c = from.rect.center();
  const int along = dir.x != 0.f ? 0 : 1, side = 1 - along;
  Selectable* best = nullptr;
  float bestScore = std::numeric_limits<float>::max();
  for (const Candidate& to : all) {
    if (to.widget == from.widget) continue;
    const float ahead = (to.rect.center()[along] - c[along]) * dir[along];
    if (ahead <= 0.5f) continue;
    const float sideways =
        gap(from.rect.min[side], from.rect.max[side], to.rect.min[side], to.rect.max[side]);
    const float score = ahead + kSidewaysWeight * sideways;
    if (score < bestScore) best = to.widget, bestScore = score;
  }
  return best;
}

void showRing(NavState& state, Selectable* widget) {
  if (GameObject* old = state.ring.get()) old->setActive(false);
  state.ring = nullptr;
  state.focused = widget;
  if (!widget) return;
  if (GameObject* ring = widget->gameObject().findChild("Focus")) {
    ring->setActive(true);
    state.ring = ring;
  }
}

}  // namespace

bool uiNavigationPending(const Input& in) {
  const NavState& state = navState();
  return state.focused.get() || state.ring.get() || pressed(in, kUp) || pressed(in, kDown) ||
         pressed(in, kLeft) || pressed(in, kRight) || pressed(in, kSubmit) || pressed(in, kBack);
}

void uiNavigate(Engine& engine, const UiLayout& layout) {
  Input& in = engine.input();
  NavState& state = navState();

  // The pointer takes over from the keyboard the moment it moves or presses.
  const glm::vec2 p = in.pointerPosition();
  const bool pointerMoved = !std::isnan(state.pointer.x) && p != state.pointer;
  state.pointer = p;
  if (pointerMoved || in.pointerPressed()) state.keyboard = false;

  UiPanel* top = topmostPanel(layout);
  const bool up = pressed(in, kUp), down = pressed(in, kDown), left = pressed(in, kLeft),
             right = pressed(in, kRight), submit = pressed(in, kSubmit), back = pressed(in, kBack);
  const bool moved = up || down || left || right;
  if (!top || (!state.keyboard && !moved && !submit && !back)) {
    if (state.focused.get() || state.ring.get()) showRing(state, nullptr);
    state.top = top;
    return;
  }

  if (back) {
    Button* b = top->backButton.get();
    if (b && b->isActiveAndEnabled() && b->interactable()) {
      consume(in, kBack);
      uiFireClick(*b);
    }
    return;  // the click may close panels: the focus settles on the next frame's layout
  }

  const bool panelChanged = top != state.top.get();
  state.top = top;
  state.keyboard = true;
  const std::vector<Candidate> all = candidates(layout);
  const Candidate* current = find(all, state.focused.get());
  if (!current || panelChanged) {
    // A focus that went with its panel, or a new panel on top, starts at the panel's first widget;
    // the key that brought the focus back does nothing more.
    showRing(state, defaultFocus(all, top));
  } else if (moved) {
    const glm::vec2 dir = up     ? glm::vec2(0, 1)
                          : down ? glm::vec2(0, -1)
                          : left ? glm::vec2(-1, 0)
                                 : glm::vec2(1, 0);
    if (Selectable* next = neighbour(all, *current, dir)) showRing(state, next);
  } else if (submit) {
    consume(in, kSubmit);
    uiFireClick(*current->widget);
  }
  if (Selectable* f = state.focused.get()) f->setPointerState(Selectable::State::Highlighted);
}

void UiPanel::Show() {
  gameObject().setActive(true);
}

void UiPanel::Hide() {
  gameObject().setActive(false);
}

void UiPanel::reflect(TypeBuilder<UiPanel>& b) {
  b.field("backButton", &UiPanel::backButton)
      .field("firstSelected", &UiPanel::firstSelected)
      .op("Show", &UiPanel::Show)
      .op("Hide", &UiPanel::Hide);
}

}  // namespace eng
