/*
 * Builds the scene objects that show an ad. The makers for a view and for a full-screen ad each
 * compose a JSON entry that names a prefab and overrides its texts and colour, then hand it to the
 * scene under the given canvas, so makeCanvas has to come first. A view is positioned afterwards
 * by place. No state is kept here: whatever instantiate returns, null included, goes back to the
 * caller.
 */
#include "services/sandbox_overlay_views.h"

#include <nlohmann/json.hpp>

#include "platform/object.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace eng::sandbox::views {
namespace {

using nlohmann::json;

// Each network has its own theme colour, so a screenshot tells at a glance which one served.
const char* networkColor(const std::string& network) {
  // Any name other than the first two falls through to the video colour, so a further network
  // needs its own branch here.
  if (network == "Mediation") return "adMediation";
  if (network == "Display") return "adDisplay";
  return "adVideo";
}

// An overlay of the prefab child `name` that sets its text. The texts may come from outside (ad
// unit ids of the remote document); writing them as JSON keeps them texts.
json textOf(const char* name, const std::string& text) {
  // The explicit json::array fixes "components" as a list; from bare braces nlohmann would infer
  // object or array by their shape.
  return {{"name", name},
          {"components", json::array({{{"type", "Text"}, {"fields", {{"text", text}}}}})}};
}

json colored(const std::string& network) {
  return json::array({{{"type", "Image"}, {"fields", {{"color", networkColor(network)}}}}});
}

// Passes a null root through, so lookups can be chained without a check at each step.
GameObject* child(GameObject* root, std::string_view path) {
  return root ? root->findChild(path) : nullptr;
}

// Null means either that the object is missing or that it lacks the component; callers cannot tell
// which.
template <class T>
T* find(GameObject* root, std::string_view path) {
  GameObject* o = child(root, path);
  return o ? o->getComponent<T>() : nullptr;
}

}  // namespace

GameObject* makeCanvas(Scene& scene, int sortOrder) {
  GameObject* root = scene.createObject("SandboxAds");
  auto* canvas = root->addComponent<Canvas>();
  canvas->setMatchWidthOrHeight(1.f);  // sizes follow the screen height, as phone ads do
  canvas->setSortOrder(sortOrder);
  return root;
}

// A banner folds network and placement into one title, such as "Display · home", while the
// rectangle gives the placement its own child. The view starts inactive, so the caller has to
// switch it on.
GameObject* makeAdView(GameObject& canvas, const AdOverlay::Label& label, AdOverlay::Shape shape) {
  const bool banner = shape == AdOverlay::Shape::Banner;
  json children =
      banner ? json::array({textOf("Title", label.network + " · " + label.placement),
                            textOf("Unit", label.unit)})
             : json::array({textOf("Title", label.network), textOf("Placement", label.placement),
                            textOf("Unit", label.unit)});
  const json entry = {{"name", label.network + " " + label.placement},
                      {"prefab", banner ? "ads/banner" : "ads/medium_rectangle"},
                      {"active", false},
                      {"components", colored(label.network)},
                      {"children", std::move(children)}};
  return canvas.scene().instantiate(entry.dump(), &canvas, "sandbox ads");
}

// Anchor and pivot get the same point, so with a zero offset the view's own corner or edge lies on
// the canvas's. BottomLeft gives {0, 0}: lower left corner on lower left corner. The view must
// carry a RectTransform.
void place(GameObject& view, AdPosition position) {
  glm::vec2 anchor{0.5f, 1.f};
  switch (position) {
    case AdPosition::TopCenter:
    case AdPosition::Top:
      anchor = {0.5f, 1.f};
      break;
    case AdPosition::Bottom:
      anchor = {0.5f, 0.f};
      break;
    case AdPosition::TopLeft:
      anchor = {0.f, 1.f};
      break;
    case AdPosition::TopRight:
      anchor = {1.f, 1.f};
      break;
    case AdPosition::BottomLeft:
      anchor = {0.f, 0.f};
      break;
  }
  auto* r = view.getComponent<RectTransform>();
  r->setAnchors(anchor, anchor);
  r->setPivot(anchor);
  r->setAnchoredPosition({0, 0});
}

FullScreenWidgets makeFullScreen(GameObject& canvas, const AdOverlay::Label& label,
                                 AdOverlay::Kind kind, bool skippable) {
  const json card = {{"name", "Card"},
                     {"components", colored(label.network)},
                     {"children", json::array({textOf("Title", label.network),
                                               textOf("Placement", label.placement),
                                               textOf("Unit", label.unit)})}};
  const json entry = {
      {"prefab", "ads/full_screen"}, {"name", "FullScreen"}, {"children", json::array({card})}};
  FullScreenWidgets w;
  w.root = canvas.scene().instantiate(entry.dump(), &canvas, "sandbox ads");
  // All widgets are still null here, so complete() reports false.
  if (!w.root) return w;
  w.body = w.root->getComponent<Button>();
  w.countdown = find<Text>(w.root, "Countdown");
  w.close = find<Button>(w.root, "Close");
  const bool video = kind == AdOverlay::Kind::Video;
  for (const char* part : {"Progress", "Clock", "Skip"}) {
    GameObject* o = child(w.root, part);
    // Skip needs both a video and permission: an interstitial passed with skippable true still
    // hides it, along with Progress and Clock.
    const bool used = video && (skippable || std::string_view(part) != "Skip");
    if (o) o->setActive(used);
  }
  // For other kinds these pointers stay null, which complete() accepts for an interstitial. It
  // does not check skip at all.
  if (video) {
    w.progress = find<Image>(w.root, "Progress/Fill");
    w.clock = find<Text>(w.root, "Clock");
    if (skippable) w.skip = find<Button>(w.root, "Skip");
  }
  return w;
}

}  // namespace eng::sandbox::views
