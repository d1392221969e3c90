#include "services/sandbox_overlay_views.h"

#include "platform/object.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "platform/ui_build.h"

namespace eng::sandbox::views {
namespace {

using ui::at;
using ui::button;
using ui::node;
using ui::paint;
using ui::span;
using ui::write;

constexpr glm::vec2 kBannerSize{320.f, 50.f};
constexpr glm::vec2 kMediumRectangleSize{300.f, 250.f};
constexpr Color kWhite = Color::white();
constexpr Color kInk{0.08f, 0.08f, 0.1f, 1.f};
constexpr Color kPale{0.86f, 0.9f, 0.94f, 1.f};

// Each network has its own colour, so a screenshot tells at a glance which one served the ad.
Color networkColor(const std::string& network) {
  if (network == "Mediation") return {0.05f, 0.42f, 0.5f, 1.f};
  if (network == "Display") return {0.2f, 0.3f, 0.72f, 1.f};
  return {0.46f, 0.2f, 0.58f, 1.f};
}

void testAdMark(GameObject& parent, const ui::Box& box, int fontSize) {
  GameObject* badge = node(parent, "Test Ad", box);
  paint(*badge, Color::yellow());
  write(*badge, "Label", span({0, 0}, {1, 1}), "Test Ad", fontSize, TextAlignment::MiddleCenter,
        kInk, true);
}

}  // namespace

GameObject* makeCanvas(Scene& scene, int sortOrder) {
  return ui::canvas(scene, "SandboxAds", {1280.f, 720.f}, sortOrder);
}

GameObject* makeAdView(GameObject& canvas, const AdOverlay::Label& label, AdOverlay::Shape shape) {
  const bool banner = shape == AdOverlay::Shape::Banner;
  GameObject* view = node(canvas, label.network + " " + label.placement,
                          at({0.5f, 1.f}, {0, 0}, banner ? kBannerSize : kMediumRectangleSize));
  paint(*view, networkColor(label.network));
  if (banner) {
    testAdMark(*view, at({0, 0.5f}, {8, 0}, {64, 22}), 12);
    write(*view, "Title", span({0, 0.5f}, {1, 1}, 80, 6, 0, 3),
          label.network + " · " + label.placement, 15, TextAlignment::LowerLeft, kWhite, true);
    write(*view, "Ad unit", span({0, 0}, {1, 0.5f}, 80, 6, 3, 0), label.unit, 11,
          TextAlignment::UpperLeft, kPale);
  } else {
    testAdMark(*view, at({0, 1}, {10, -10}, {76, 24}), 13);
    GameObject* mark = node(*view, "Mark", at({1, 1}, {-14, -14}, {56, 56}));
    paint(*mark, {1.f, 1.f, 1.f, 0.25f}, "circle");
    write(*view, "Title", span({0, 0.45f}, {1, 0.75f}, 12, 12), label.network, 30,
          TextAlignment::MiddleCenter, kWhite, true);
    write(*view, "Placement", span({0, 0.3f}, {1, 0.45f}, 12, 12), label.placement, 18,
          TextAlignment::MiddleCenter, kWhite);
    write(*view, "Ad unit", span({0, 0}, {1, 0.25f}, 12, 12, 8, 0), label.unit, 12,
          TextAlignment::MiddleCenter, kPale);
  }
  view->setActive(false);
  return view;
}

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
  FullScreenWidgets w;
  w.root = node(canvas, "FullScreen", span({0, 0}, {1, 1}));
  paint(*w.root, {0.02f, 0.02f, 0.03f, 0.94f}, "none");
  w.body = w.root->addComponent<Button>();

  GameObject* card = node(*w.root, "Card", at({0.5f, 0.55f}, {0, 0}, {720, 405}, {0.5f, 0.5f}));
  paint(*card, networkColor(label.network));
  testAdMark(*card, at({0, 1}, {16, -16}, {110, 34}), 20);
  write(*card, "Title", span({0, 0.5f}, {1, 0.8f}, 24, 24), label.network, 44,
        TextAlignment::MiddleCenter, kWhite, true);
  write(*card, "Placement", span({0, 0.32f}, {1, 0.5f}, 24, 24), label.placement, 26,
        TextAlignment::MiddleCenter, kWhite);
  write(*card, "Ad unit", span({0, 0.08f}, {1, 0.3f}, 24, 24), label.unit, 16,
        TextAlignment::MiddleCenter, kPale);

  w.countdown = write(*w.root, "Countdown", at({1, 1}, {-24, -24}, {260, 48}), "", 22,
                      TextAlignment::MiddleRight, kWhite, true);
  w.close =
      button(*w.root, "Close", at({1, 1}, {-24, -20}, {56, 56}), "circle", kWhite, "X", 26, kInk);
  w.close->gameObject().setActive(false);

  if (kind == AdOverlay::Kind::Video) {
    GameObject* bar = node(*w.root, "Progress", span({0.12f, 0}, {0.88f, 0}, 0, 0, 36, -46));
    paint(*bar, {1.f, 1.f, 1.f, 0.25f}, "none");
    w.progress = paint(*node(*bar, "Fill", span({0, 0}, {1, 1})), Color::yellow(), "none");
    w.progress->setFillMethod(FillMethod::Horizontal);
    w.progress->setFillAmount(0.f);
    w.clock = write(*w.root, "Clock", at({0.12f, 0}, {0, 52}, {240, 30}, {0, 0}), "", 18,
                    TextAlignment::LowerLeft, kWhite);
    if (skippable)
      w.skip = button(*w.root, "Skip", at({1, 0}, {-24, 72}, {140, 48}), "rounded",
                      {0.25f, 0.25f, 0.28f, 1.f}, "Skip", 22, kWhite);
  }
  return w;
}

}  // namespace eng::sandbox::views
