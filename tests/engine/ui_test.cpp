// The UI model: layout across screen shapes, clicks through the pointer path, covering,
// interactable, toggles, sliders, scroll bars, fills, the draw list and widgets as scene data.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <variant>

#include "platform/host/ui_draw_list.h"
#include "platform/ui.h"
#include "support/harness.h"

namespace eng {
// Declared in eng so that googletest finds it by argument-dependent lookup; a failed colour
// comparison then prints the four channels instead of raw bytes.
void PrintTo(const Color& c, std::ostream* os) {
  *os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
}  // namespace eng

namespace {

using eng::Color;
using eng::GameObject;
using eng::UiRect;
using glm::vec2;

// The check on "Canvas" keeps the UI types from being registered a second time when the registry
// already holds them.
void registerUi(eng::Engine& e) {
  if (!e.registry().find("Canvas")) eng::registerUiComponents(e.registry());
}

// The tables below fill this by position, so the field order is part of their meaning: both
// anchors, pivot, position, size. Left at its defaults it is a 100x100 box centred in its parent.
struct Box {
  vec2 anchorMin{0.5f}, anchorMax{0.5f}, pivot{0.5f}, pos{0.f}, size{100.f};
};

// Helpers are public: the case tables below build set-ups through a UiTest&.
class UiTest : public ::testing::Test {
 public:
  // At 1920x1080 the canvas scale is 1, so in tests that keep this size one layout unit is one
  // pixel and expected rects can be read straight from the boxes.
  UiTest() : h_(options()) { screen(1920, 1080); }

  // Static because it runs while h_ is being initialised, before the fixture has a harness to work
  // with.
  static test::HarnessOptions options() {
    test::HarnessOptions o;
    o.setup = registerUi;
    return o;
  }

  eng::Engine& engine() { return h_.engine(); }
  eng::EngineHost host() { return h_.host(); }
  eng::Scene& scene() { return h_.scene(); }

  void screen(int w, int h) { host().device().setScreenSize(w, h); }
  // Read back from the device, so centerOf follows the latest call to screen().
  glm::ivec2 screenSize() {
    return {engine().device().screenWidth(), engine().device().screenHeight()};
  }

  GameObject* canvas(const std::string& name = "Canvas", int sortOrder = 0) {
    GameObject* o = scene().createObject(name);
    auto* c = o->addComponent<eng::Canvas>();
    c->setSortOrder(sortOrder);
    return o;
  }

  // Gives a widget a place but no graphic. Without an Image there is nothing for the pointer to
  // hit, which is why clickable widgets start from panel() instead.
  GameObject* rect(GameObject* parent, const std::string& name, Box b) {
    GameObject* o = scene().createObject(name, parent);
    auto* rt = o->addComponent<eng::RectTransform>();
    rt->setAnchors(b.anchorMin, b.anchorMax);
    rt->setPivot(b.pivot);
    rt->setAnchoredPosition(b.pos);
    rt->setSizeDelta(b.size);
    return o;
  }

  GameObject* panel(GameObject* parent, const std::string& name, Box b) {
    GameObject* o = rect(parent, name, b);
    o->addComponent<eng::Image>();
    return o;
  }

  // A button with a click counter.
  GameObject* button(GameObject* parent, const std::string& name, Box b, int* clicks) {
    GameObject* o = panel(parent, name, b);
    auto* btn = o->addComponent<eng::Button>();
    // The listener keeps the pointer, so the counter must outlive any click on the button. A null
    // counter adds no listener.
    if (clicks) btn->onClick().addListener([clicks] { ++*clicks; });
    return o;
  }

  // One frame with the pointer at `p`, held or not: what a backend writes before a frame.
  void pointerFrame(vec2 p, bool held) {
    // The input is written before the frame, since the frame is what turns it into hover, press
    // and click.
    host().input().setPointer(p, held);
    host().frame(0.02f);
  }

  // A click needs two frames, one that sees the press and one that sees the release. The pointer
  // is left resting on `p`, so the widget there stays hovered afterwards.
  void clickAt(vec2 p) {
    pointerFrame(p, true);
    pointerFrame(p, false);
  }

  // The result is in screen pixels with y pointing up, the same space pointerFrame takes, so it
  // can be passed on unchanged.
  vec2 centerOf(GameObject* o) { return eng::uiScreenRect(*o, screenSize()).center(); }

  test::Harness h_;
};

void expectRectNear(const UiRect& actual, const UiRect& expected) {
  // A hundredth of a pixel absorbs the rounding of the hand-written scales without hiding a real
  // layout error.
  constexpr float kTol = 0.01f;
  EXPECT_NEAR(actual.min.x, expected.min.x, kTol);
  EXPECT_NEAR(actual.min.y, expected.min.y, kTol);
  EXPECT_NEAR(actual.max.x, expected.max.x, kTol);
  EXPECT_NEAR(actual.max.y, expected.max.y, kTol);
}

// ---- Layout ----------------------------------------------------------------------------------

struct ScreenCase {
  const char* name;
  int w, h;
  // For 2400x1080 the ratios are 1.25 and 1, and sqrt(1.25 * 1) = 1.1180340. When both ratios
  // agree, as at 1280x720, the scale is simply that ratio.
  float scale;  // worked out by hand: match 0.5 takes the geometric mean of the two ratios
};

const ScreenCase kScreens[] = {
    {"1920x1080", 1920, 1080, 1.f},
    {"1280x720", 1280, 720, 2.f / 3.f},
    {"2400x1080 phone", 2400, 1080, 1.1180340f},  // sqrt(2400/1920)
    {"2560x1080 21:9", 2560, 1080, 1.1547005f},   // sqrt(2560/1920)
};

struct AnchorCase {
  const char* name;
  // Positions and sizes are in canvas units, so the expected rects multiply them by the scale,
  // while W and H are already pixels.
  Box box;
  // Expected pixel rect from the screen size and scale, stated as the anchor's meaning.
  std::function<UiRect(float W, float H, float s)> expected;
};

const AnchorCase kAnchors[] = {
    {"bottom-left corner",
     {{0, 0}, {0, 0}, {0, 0}, {20, 30}, {200, 100}},
     [](float, float, float s) {
       // With anchors and pivot at the corner, the position is the lower left corner itself: x
       // runs from 20 to 20 + 200 units, y from 30 to 30 + 100.
       return UiRect{{20 * s, 30 * s}, {220 * s, 130 * s}};
     }},
    {"top-right corner",
     {{1, 1}, {1, 1}, {1, 1}, {-20, -30}, {200, 100}},
     [](float W, float H, float s) {
       // The pivot is the rect's own top right corner, placed 20 and 30 units in from the
       // screen's. The size then extends left and down, giving 20 + 200 = 220 and 30 + 100 = 130.
       return UiRect{{W - 220 * s, H - 130 * s}, {W - 20 * s, H - 30 * s}};
     }},
    {"top-left corner, centred pivot",
     {{0, 1}, {0, 1}, {0.5f, 0.5f}, {120, -70}, {200, 100}},
     [](float, float H, float s) {
       // The position places the centre, 120 units right and 70 down from the corner. Half the
       // size on each side gives 20 to 220 across and 20 to 120 below the top.
       return UiRect{{20 * s, H - 120 * s}, {220 * s, H - 20 * s}};
     }},
    {"bottom-right corner",
     {{1, 0}, {1, 0}, {1, 0}, {0, 0}, {300, 80}},
     [](float W, float, float s) {
       return UiRect{{W - 300 * s, 0}, {W, 80 * s}};
     }},
    {"centre",
     {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}},
     [](float W, float H, float s) {
       return UiRect{{W / 2 - 100 * s, H / 2 - 50 * s}, {W / 2 + 100 * s, H / 2 + 50 * s}};
     }},
    {"bottom edge stretched, inset 20",
     {{0, 0}, {1, 0}, {0.5f, 0}, {0, 10}, {-40, 100}},
     [](float W, float, float s) {
       // Between stretched anchors the size is a difference from the anchored span, so -40 makes
       // the width W - 40s. The centred pivot splits that into 20 units on each side.
       return UiRect{{20 * s, 10 * s}, {W - 20 * s, 110 * s}};
     }},
    {"right edge stretched vertically",
     {{1, 0}, {1, 1}, {1, 0.5f}, {0, 0}, {150, -100}},
     [](float W, float H, float s) {
       // The same rule on the other axis: -100 shortens the height by 100 units, 50 at each end,
       // while x keeps a fixed width of 150.
       return UiRect{{W - 150 * s, 50 * s}, {W, H - 50 * s}};
     }},
    {"full stretch",
     {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}},
     [](float W, float H, float) {
       // The scale drops out, because a zero size difference leaves just the anchored span.
       return UiRect{{0, 0}, {W, H}};
     }},
};

// The widgets are built once and laid out for each screen by passing its size to uiScreenRect. No
// frame runs and the device keeps its own size, so the layout must depend on its arguments alone.
TEST_F(UiTest, AnchorsPlaceRectsOnEveryScreenShape) {
  GameObject* root = canvas();
  std::vector<GameObject*> widgets;
  for (const AnchorCase& a : kAnchors) widgets.push_back(rect(root, a.name, a.box));
  for (const ScreenCase& sc : kScreens) {
    EXPECT_NEAR(root->getComponent<eng::Canvas>()->scaleFactor(sc.w, sc.h), sc.scale, 1e-5f)
        << sc.name;
    for (std::size_t i = 0; i < widgets.size(); ++i) {
      SCOPED_TRACE(std::string(sc.name) + ", " + kAnchors[i].name);
      UiRect got = eng::uiScreenRect(*widgets[i], {sc.w, sc.h});
      expectRectNear(got, kAnchors[i].expected(float(sc.w), float(sc.h), sc.scale));
      // Corner- and edge-anchored widgets never leave the screen, whatever its shape.
      EXPECT_GE(got.min.x, -0.01f);
      EXPECT_GE(got.min.y, -0.01f);
      EXPECT_LE(got.max.x, sc.w + 0.01f);
      EXPECT_LE(got.max.y, sc.h + 0.01f);
    }
  }
}

TEST_F(UiTest, MatchFollowsWidthOrHeightAndNestedRectsScaleAboutTheirPivot) {
  GameObject* root = canvas();
  auto* c = root->getComponent<eng::Canvas>();
  c->setMatchWidthOrHeight(1.f);  // follow the height
  // The ratios here are 2560 / 1920 = 1.333 across and 1080 / 1080 = 1 up, so the two ends of the
  // match setting give clearly different answers.
  EXPECT_NEAR(c->scaleFactor(2560, 1080), 1.f, 1e-6f);
  c->setMatchWidthOrHeight(0.f);  // follow the width
  EXPECT_NEAR(c->scaleFactor(2560, 1080), 2560.f / 1920.f, 1e-5f);
  c->setMatchWidthOrHeight(0.5f);

  // A 400x200 panel in the centre, scaled by 0.5 about its pivot; its child fills its top half.
  GameObject* p =
      rect(root, "Panel", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 200}});
  p->transform().setLocalScale({0.5f, 0.5f, 1.f});
  GameObject* top = rect(p, "Top", {{0, 0.5f}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
  // Unscaled, the panel spans 760 to 1160 and 440 to 640. Halving it about its centre (960, 540)
  // leaves 200x100 pixels.
  expectRectNear(eng::uiScreenRect(*p, {1920, 1080}), {{860, 490}, {1060, 590}});
  // The child inherits the parent's scale: the top half of the shrunken panel runs from y 540 to
  // 590, not from 540 to 640.
  expectRectNear(eng::uiScreenRect(*top, {1920, 1080}), {{860, 540}, {1060, 590}});
}

TEST_F(UiTest, AnAspectRangeScalesScreensBeyondItAsTheirNearestShapeInside) {
  auto* c = canvas()->getComponent<eng::Canvas>();
  c->setAspectRange(4.f / 3.f, 16.f / 9.f);
  // 600x1000 is narrower than 4:3, so it counts as 600 wide and 600 / (4/3) = 450 high. The blend
  // is then sqrt(0.3125 * 0.4167), about 0.361.
  const float blend600x450 = std::sqrt(600.f / 1920.f * 450.f / 1080.f);
  const struct {
    int w, h;
    float scale;
  } cases[] = {
      {600, 1000, blend600x450},     // portrait: as 600x450, room above and below
      {2560, 1080, 1.f},             // wider than 16:9: as 1920x1080, room at the sides
      {1280, 720, 1280.f / 1920.f},  // inside the range: the blend as before
      {800, 600, std::sqrt(800.f / 1920.f * 600.f / 1080.f)},
  };
  for (const auto& sc : cases)
    EXPECT_NEAR(c->scaleFactor(sc.w, sc.h), sc.scale, 1e-5f) << sc.w << "x" << sc.h;
  // The reference height then fits a wide screen, and the range's width a tall one.
  EXPECT_LE(1080.f * c->scaleFactor(2560, 1080), 1080.f + 1e-3f);
  // The narrowest allowed layout is 1080 * 4/3 = 1440 units wide; at a scale of about 0.361 that
  // takes roughly 520 of the 600 pixels.
  EXPECT_LE(1080.f * 4.f / 3.f * c->scaleFactor(600, 1000), 600.f + 1e-3f);
  // Neither a negative nor a zero bound restricts anything, so the portrait screen goes back to
  // the blend of its real width and height, about 0.538.
  c->setAspectRange(-1.f, 0.f);  // no bounds
  EXPECT_NEAR(c->scaleFactor(600, 1000), std::sqrt(600.f / 1920.f * 1000.f / 1080.f), 1e-5f);
}

// ---- Clicks through the pointer path ----------------------------------------------------------

const Box kButtonBox{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 80}};
// Stretches over whatever the parent is, so it covers the screen just under a canvas; given to a
// label or a fill it covers that widget instead.
const Box kFullScreen{{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}};

TEST_F(UiTest, PointerDownThenUpOnAButtonFiresOnClickOnce) {
  int clicks = 0;
  GameObject* b = button(canvas(), "Play",
                         {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 80}}, &clicks);
  vec2 c = centerOf(b);
  pointerFrame(c, true);
  EXPECT_EQ(clicks, 0) << "a click needs the pointer to come up";
  // The press shows at once, although the click itself waits for the release.
  EXPECT_EQ(b->getComponent<eng::Button>()->state(), eng::Selectable::State::Pressed);
  pointerFrame(c, false);
  EXPECT_EQ(clicks, 1);
  pointerFrame(c, false);
  EXPECT_EQ(clicks, 1) << "no second click without a second press";
  // Down and up between two frames: a quick tap still clicks.
  host().input().setPointer(c, true);
  // After this call the pointer is up again, as it was at the last frame. The frame can tell that
  // a tap took place only if the input remembers the press in between.
  host().input().setPointer(c, false);
  host().frame(0.02f);
  EXPECT_EQ(clicks, 2);
  // The pointer still rests on the button after the tap, so it goes back to highlighted and not to
  // normal.
  EXPECT_EQ(b->getComponent<eng::Button>()->state(), eng::Selectable::State::Highlighted);
}

TEST_F(UiTest, ButtonThatClosesItsPanelLooksNormalWhenThePanelReopens) {
  GameObject* menu = panel(canvas(), "Menu", kFullScreen);
  GameObject* b = button(menu, "Close", kButtonBox, nullptr);
  // The listener deactivates the button's own parent while the click is still being handled.
  b->getComponent<eng::Button>()->onClick().addListener([menu] { menu->setActive(false); });
  clickAt(centerOf(b));
  ASSERT_FALSE(menu->activeSelf());
  menu->setActive(true);
  // No frame has run since the reopening, so the tint must have been reset when the panel closed.
  // A leftover highlighted or pressed tint would show here until the next pointer update.
  EXPECT_EQ(b->getComponent<eng::Image>()->drawColor(), Color::white());
}

TEST_F(UiTest, PressOnButtonReleasedElsewhereDoesNotClick) {
  int clicks = 0;
  GameObject* b = button(canvas(), "Play",
                         {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 80}}, &clicks);
  pointerFrame(centerOf(b), true);
  // The pointer leaves while still held, so the release happens away from the widget that took the
  // press.
  pointerFrame({10, 10}, true);
  pointerFrame({10, 10}, false);
  EXPECT_EQ(clicks, 0);
  // Pressed on empty screen, released on the button: no click either.
  pointerFrame({10, 10}, true);
  // A click needs both ends on the same widget; here only the release lands on the button.
  pointerFrame(centerOf(b), false);
  EXPECT_EQ(clicks, 0);
}

TEST_F(UiTest, ClickWorksOnPhoneAndUltrawideScreens) {
  for (const ScreenCase& sc : kScreens) {
    screen(sc.w, sc.h);
    int clicks = 0;
    // Anchored to the top-right corner, where a different aspect would move it.
    GameObject* b = button(canvas(std::string("Canvas ") + sc.name), "Close",
                           {{1, 1}, {1, 1}, {1, 1}, {-10, -10}, {90, 90}}, &clicks);
    // The button covers 10 to 100 units in from the right and top edges, so 50 units in is inside
    // it. At 1280x720 that is about (1246.7, 686.7).
    clickAt(vec2(sc.w - 50 * sc.scale, sc.h - 50 * sc.scale));
    EXPECT_EQ(clicks, 1) << sc.name;
    // The whole canvas goes, and the frame after it carries this out. Otherwise the listener would
    // keep a pointer to this round's counter after it went out of scope.
    scene().destroy(b->transform().parent());
    host().frame(0.02f);
  }
}

struct CoverCase {
  const char* name;
  std::function<void(UiTest&, GameObject* root)> addCover;  // the button is already in `root`
  // Says whether the cover should take the pointer; the hit test and the click count are both held
  // against it.
  bool blocks;
};

TEST_F(UiTest, CoveredButtonIsNotReached) {
  const CoverCase cases[] = {
      {"panel as later sibling", [](UiTest& t, GameObject* r) { t.panel(r, "Cover", kFullScreen); },
       true},
      {"panel in a later canvas",
       [](UiTest& t, GameObject*) { t.panel(t.canvas("Overlay"), "Cover", kFullScreen); }, true},
      {"panel in a later canvas of lower sort order",
       [](UiTest& t, GameObject* r) {
         // Scene order alone would put the overlay on top; the sort order wins.
         t.panel(t.canvas("Overlay", 5), "Cover", kFullScreen);
         // Puts the button's canvas at 10 against the overlay's 5, so the button is on top even
         // though its canvas was created first.
         r->getComponent<eng::Canvas>()->setSortOrder(10);
       },
       false},
      {"panel in the scene that survives loads",
       [](UiTest& t, GameObject*) {
         GameObject* loading = t.canvas("Loading");
         t.panel(loading, "Cover", kFullScreen);
         // The canvas moves into the persistent scene, so this case covers hit testing across two
         // scenes. It is also why the cleanup below has to go through both.
         t.scene().markSurvivesLoad(loading);
       },
       true},
      {"non-interactable button on top",
       [](UiTest& t, GameObject* r) {
         // A disabled button still takes the pointer: it does not click itself, and it does not
         // let the press through to what lies beneath.
         t.button(r, "Disabled", kButtonBox, nullptr)
             ->getComponent<eng::Button>()
             ->setInteractable(false);
       },
       true},
      {"panel as earlier sibling (drawn below)",
       [](UiTest& t, GameObject* r) {
         t.panel(r, "Cover", kFullScreen);
         // Found by name, so the loop below has to call its button "Button".
         GameObject* b = r->findChild("Button");
         b->transform().setParent(nullptr);
         b->transform().setParent(r);  // re-parenting makes it the last child, over the cover
       },
       false},
      {"panel that is not a raycast target",
       [](UiTest& t, GameObject* r) {
         t.panel(r, "Cover", kFullScreen)->getComponent<eng::Image>()->setRaycastTarget(false);
       },
       false},
      {"inactive panel",
       [](UiTest& t, GameObject* r) { t.panel(r, "Cover", kFullScreen)->setActive(false); }, false},
      {"text label on top",
       [](UiTest& t, GameObject* r) {
         // The label fills the whole canvas, yet the press goes through, since a Text does not
         // count as something to hit.
         t.rect(r, "Label", kFullScreen)->addComponent<eng::Text>()->setText("covering words");
       },
       false},
  };
  for (const CoverCase& cc : cases) {
    SCOPED_TRACE(cc.name);
    GameObject* root = canvas("Menu");
    int clicks = 0;
    GameObject* b = button(root, "Button", kButtonBox, &clicks);
    cc.addCover(*this, root);
    vec2 c = centerOf(b);
    // The hit test must agree with the click. It returns the button only when nothing blocks it,
    // and the cover or another object otherwise.
    EXPECT_EQ(eng::uiHitTest(engine(), c) == b, !cc.blocks);
    clickAt(c);
    EXPECT_EQ(clicks, cc.blocks ? 0 : 1);
    // The roots of both scenes are destroyed, from a copy of each list so that the walk does not
    // depend on what destroy does to the original. A leftover cover would spoil the next case.
    for (eng::Scene* sc : {&scene(), &engine().scenes().persistent()})
      for (GameObject* r : std::vector<GameObject*>(sc->roots())) sc->destroy(r);
    // Destruction waits for the end of a frame, so this must run before the next case builds its
    // own "Menu" and before the counter goes out of scope.
    host().frame(0.02f);
  }
}

TEST_F(UiTest, ClickOnAChildGraphicReachesTheButtonAbove) {
  int clicks = 0;
  GameObject* b = button(canvas(), "Play", kButtonBox, &clicks);
  GameObject* icon = panel(b, "Icon", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {40, 40}});
  vec2 c = centerOf(icon);
  // The hit test reports the topmost graphic itself. Finding the button is a separate step of the
  // click, which looks upwards from the icon to its parent.
  EXPECT_EQ(eng::uiHitTest(engine(), c), icon);
  clickAt(c);
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, ClippedChildIsNotHitOutsideItsParent) {
  GameObject* root = canvas();
  GameObject* view =
      panel(root, "View", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 200}});
  view->getComponent<eng::RectTransform>()->setClipChildren(true);
  int clicks = 0;
  // Sticks out 100 px above the view.
  GameObject* b =
      button(view, "Item", {{0.5f, 1}, {0.5f, 1}, {0.5f, 0.5f}, {0, 0}, {100, 200}}, &clicks);
  clickAt({960, 1030});  // inside the item, outside the view
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(eng::uiHitTest(engine(), {960, 1030}), nullptr);
  // This point lies in both rects: the view spans y 440 to 640 and the item 540 to 740.
  clickAt({960, 600});
  EXPECT_EQ(clicks, 1);
  auto list = eng::buildUiDrawList(scene(), 1920, 1080);
  // Without this flag the test would pass even if the button had no quad in the list, because the
  // check inside the loop would never run.
  bool found = false;
  for (auto& item : list.items)
    if (auto* q = std::get_if<eng::UiQuad>(&item); q && q->source == b->handle()) {
      found = true;
      // The clip is the view's own rect, 200x200 around (960, 540), although the item's rect
      // reaches up to y 740.
      expectRectNear(q->clip, {{860, 440}, {1060, 640}});
    }
  EXPECT_TRUE(found);
}

TEST_F(UiTest, NonInteractableButtonDoesNotFireAndShowsItsDisabledColour) {
  int clicks = 0;
  GameObject* b = button(canvas(), "FreeCoins", kButtonBox, &clicks);
  auto* btn = b->getComponent<eng::Button>();
  auto* img = b->getComponent<eng::Image>();
  img->setColor({1.f, 0.5f, 0.f, 1.f});
  const Color disabled{0.5f, 0.5f, 0.5f, 0.5f};
  // The colours are given by state: normal first, highlighted second, disabled last. Each is
  // multiplied with the image's own colour when it is drawn.
  btn->setColors(Color::white(), {0.9f, 0.9f, 0.9f, 1.f}, {0.7f, 0.7f, 0.7f, 1.f}, disabled);
  btn->setInteractable(false);

  // Besides trying a click, this leaves the pointer on the button, which the checks on hovering
  // below depend on.
  clickAt(centerOf(b));
  EXPECT_FALSE(eng::uiClick(*b));
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(img->color(), (Color{1.f, 0.5f, 0.f, 1.f})) << "the game's own colour is kept";
  // Channel by channel: 1 * 0.5, 0.5 * 0.5, 0 * 0.5 and, for alpha, 1 * 0.5. The stored colour
  // stays as it was, so the tint can be taken off again.
  EXPECT_EQ(img->drawColor(), (Color{0.5f, 0.25f, 0.f, 0.5f}));
  auto list = eng::buildUiDrawList(scene(), 1920, 1080);
  // The canvas adds no item of its own; the button's image is the single thing to draw.
  ASSERT_EQ(list.items.size(), 1u);
  EXPECT_EQ(std::get<eng::UiQuad>(list.items[0]).color, (Color{0.5f, 0.25f, 0.f, 0.5f}));

  EXPECT_EQ(btn->state(), eng::Selectable::State::Disabled) << "hovered, yet disabled";

  btn->setInteractable(true);  // the pointer still rests on it
  // The tint changes with the setter, without a frame in between: 0.9 times the orange gives 0.9,
  // 0.45 and 0.
  EXPECT_EQ(img->drawColor(), (Color{0.9f, 0.45f, 0.f, 1.f}));
  pointerFrame({10, 10}, false);
  EXPECT_EQ(img->drawColor(), (Color{1.f, 0.5f, 0.f, 1.f}));
  clickAt(centerOf(b));
  EXPECT_TRUE(eng::uiClick(*b));
  // One click came through the pointer and one through uiClick; the two attempts while disabled
  // added nothing.
  EXPECT_EQ(clicks, 2);
}

TEST_F(UiTest, ProgrammaticClickRespectsActiveState) {
  int clicks = 0;
  GameObject* root = canvas();
  GameObject* b = button(root, "Play", kButtonBox, &clicks);
  EXPECT_TRUE(eng::uiClick(*b));
  // Deactivating the canvas is enough: the button itself stays active, but uiClick looks at its
  // state in the hierarchy.
  root->setActive(false);
  EXPECT_FALSE(eng::uiClick(*b));
  root->setActive(true);
  b->getComponent<eng::Button>()->setEnabled(false);
  EXPECT_FALSE(eng::uiClick(*b));
  // Counts just the first call; the refused ones must not reach the listener, whatever they
  // return.
  EXPECT_EQ(clicks, 1);

  GameObject* plain = panel(root, "Plain", kButtonBox);
  EXPECT_FALSE(eng::uiClick(*plain));
  // An object with nothing to click is reported with its full path, unlike the refusals above, for
  // which this test expects no more than false.
  EXPECT_TRUE(h_.log().contains("UI: \"Canvas/Plain\" has no Button or Toggle to click"));
}

TEST_F(UiTest, ThrowingListenerIsLoggedAndTheFrameGoesOn) {
  int later = 0;
  GameObject* b = button(canvas(), "Play", kButtonBox, nullptr);
  auto& onClick = b->getComponent<eng::Button>()->onClick();
  onClick.addListener([] { throw std::runtime_error("boom"); });
  clickAt(centerOf(b));
  // The log names the event, the widget's path and the exception's text, which is what it takes to
  // find the faulty listener.
  EXPECT_TRUE(h_.log().contains("UI: onClick of \"Canvas/Play\" threw: boom"));
  // With the throwing listener gone, the second click shows that the button still works after the
  // exception.
  onClick.removeAllListeners();
  onClick.addListener([&] { ++later; });
  clickAt(centerOf(b));
  EXPECT_EQ(later, 1);
}

// ---- Toggle, slider, scroll bar, image
// ------------------------------------------------------------

TEST_F(UiTest, ToggleFlipsOnClickShowsItsGraphicAndRaisesOnValueChanged) {
  GameObject* t = panel(canvas(), "Music", kButtonBox);
  GameObject* check =
      panel(t, "Check", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {30, 30}});
  auto* toggle = t->addComponent<eng::Toggle>();
  // From here on the toggle owns the check's active flag and keeps it equal to isOn.
  toggle->setGraphic(check);
  int plain = 0;
  std::vector<bool> values;
  toggle->onValueChanged().addListener([&] { ++plain; });
  toggle->addValueListener([&](bool on) { values.push_back(on); });
  ASSERT_TRUE(toggle->isOn());
  EXPECT_TRUE(check->activeSelf());

  clickAt(centerOf(t));
  EXPECT_FALSE(toggle->isOn());
  EXPECT_FALSE(check->activeSelf());
  // A click from code takes the same route as one from the pointer: it flips the value, updates
  // the graphic and raises the event.
  EXPECT_TRUE(eng::uiClick(*t));
  EXPECT_TRUE(toggle->isOn());
  EXPECT_TRUE(check->activeSelf());
  EXPECT_EQ(plain, 2);
  EXPECT_EQ(values, (std::vector<bool>{false, true}));

  toggle->setIsOn(true);  // no change, no event
  // Changes the value and the graphic but calls no listener, so the count stays at 2 while the
  // check disappears.
  toggle->setIsOnWithoutNotify(false);
  EXPECT_EQ(plain, 2);
  EXPECT_FALSE(check->activeSelf());
}

TEST_F(UiTest, SliderClampsRoundsAndMovesItsFill) {
  GameObject* s =
      rect(canvas(), "Volume", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 40}});
  GameObject* fill = rect(s, "Fill", kFullScreen);
  fill->addComponent<eng::Image>();
  auto* slider = s->addComponent<eng::Slider>();
  slider->setFillRect(fill->getComponent<eng::RectTransform>());
  std::vector<float> seen;
  // Added before the range is set, so the list also shows that setting these bounds raises no
  // event.
  slider->addValueListener([&](float v) { seen.push_back(v); });

  slider->setMinValue(0.f);
  slider->setMaxValue(10.f);
  struct Step {
    bool whole;
    float set, expect;
  };
  // The steps share one slider, so each starts from the value the last one left. The NaN step
  // follows a 0 and leaves 0, which is no change.
  const Step steps[] = {{false, 2.5f, 2.5f}, {false, 12.f, 10.f}, {false, -3.f, 0.f},
                        {false, NAN, 0.f},   {true, 3.4f, 3.f},   {true, 3.6f, 4.f}};
  for (const Step& st : steps) {
    slider->setWholeNumbers(st.whole);
    slider->setValue(st.set);
    EXPECT_FLOAT_EQ(slider->value(), st.expect) << "set " << st.set;
  }
  // Six steps give five events, because the NaN step did not change the value.
  EXPECT_EQ(seen, (std::vector<float>{2.5f, 10.f, 0.f, 3.f, 4.f}));
  // The fill spans 40% of the slider at 4 of 10.
  expectRectNear(eng::uiScreenRect(*fill, {1920, 1080}), {{760, 520}, {920, 560}});

  // The value was 4 and the new upper bound is 2, so it moves without a call to setValue.
  slider->setMaxValue(2.f);  // narrowing the range pulls the value in
  EXPECT_FLOAT_EQ(slider->value(), 2.f);
  // The minimum is now 5 and the maximum 2. The pair is taken as the range 2 to 5, so 2 stays as
  // it is and 7 is cut to 5.
  slider->setMinValue(5.f);  // a reversed range still bounds the value
  EXPECT_FLOAT_EQ(slider->value(), 2.f);
  slider->setValue(7.f);
  EXPECT_FLOAT_EQ(slider->value(), 5.f);
}

TEST_F(UiTest, DraggingASliderSetsItsValueFromThePointer) {
  // A panel and not a bare rect, because the pointer needs an Image to grab. It spans x 760 to
  // 1160, so 4 pixels are one unit once the maximum is 100.
  GameObject* s =
      panel(canvas(), "Volume", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 40}});
  auto* slider = s->addComponent<eng::Slider>();
  slider->setMaxValue(100.f);
  slider->setWholeNumbers(true);
  pointerFrame({760 + 100, 540}, true);  // a quarter along
  EXPECT_FLOAT_EQ(slider->value(), 25.f);
  pointerFrame({760 + 300, 700}, true);  // off the slider vertically: the drag goes on
  EXPECT_FLOAT_EQ(slider->value(), 75.f);
  // Past the right end the position is held to the range, so the result is 100 and not 310.
  pointerFrame({2000, 700}, true);
  EXPECT_FLOAT_EQ(slider->value(), 100.f);
  pointerFrame({0, 700}, false);  // the release position counts too
  EXPECT_FLOAT_EQ(slider->value(), 0.f);
  pointerFrame({760 + 200, 540}, false);  // hovering does not drag
  EXPECT_FLOAT_EQ(slider->value(), 0.f);

  slider->setInteractable(false);
  // A press at the middle would give 50, but a slider that is not interactable ignores it.
  pointerFrame({760 + 200, 540}, true);
  EXPECT_FLOAT_EQ(slider->value(), 0.f);
}

TEST_F(UiTest, ScrollbarDragSnapsToStepsAndCallsSubscribers) {
  // A vertical gear lever with three positions and a handle a third of its length.
  GameObject* bar =
      panel(canvas(), "Gear", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {60, 300}});
  // The handle's area fills the bar. The handle is also created at full size, but the scroll bar
  // sets its extent from the size and value below.
  GameObject* area = rect(bar, "Sliding Area", kFullScreen);
  GameObject* handle = panel(area, "Handle", kFullScreen);
  auto* sb = bar->addComponent<eng::Scrollbar>();
  sb->setDirection(eng::SlideDirection::BottomToTop);
  sb->setSize(1.f / 3.f);
  // Three steps allow the values 0, 0.5 and 1, so the ends count as steps.
  sb->setNumberOfSteps(3);
  sb->setHandleRect(handle->getComponent<eng::RectTransform>());
  std::vector<float> seen;
  sb->addValueListener([&](float v) { seen.push_back(v); });
  // The bar runs from y 390 to 690; the handle sits at the bottom third.
  expectRectNear(eng::uiScreenRect(*handle, {1920, 1080}), {{930, 390}, {990, 490}});

  // The handle keeps its offset to the pointer while dragged, so a grab alone must not move it,
  // wherever on the handle it lands.
  pointerFrame({960, 440}, true);  // grab the handle at its centre
  EXPECT_TRUE(seen.empty()) << "grabbing without moving changes nothing";
  // The handle is 100 px long and can travel the remaining 200, so 90 px make 0.45, which rounds
  // to 0.5.
  pointerFrame({960, 530}, true);  // 90 px up: nearer the middle step
  EXPECT_FLOAT_EQ(sb->value(), 0.5f);
  // 260 px from the grab point would be 1.3, which is held to 1. The release at the same place
  // raises no further event.
  pointerFrame({960, 700}, true);
  EXPECT_FLOAT_EQ(sb->value(), 1.f);
  pointerFrame({960, 700}, false);
  EXPECT_EQ(seen, (std::vector<float>{0.5f, 1.f}));
  // At 1 the handle lies against the top end, 200 px above where it started.
  expectRectNear(eng::uiScreenRect(*handle, {1920, 1080}), {{930, 590}, {990, 690}});

  // Values set from code snap too: 0.2 is nearer to 0 than to 0.5.
  sb->setValue(0.2f);  // snaps to the first step
  EXPECT_FLOAT_EQ(sb->value(), 0.f);
}

TEST_F(UiTest, ImageFillAmountIsClampedAndReachesTheDrawList) {
  GameObject* bar = panel(canvas(), "Fuel", kButtonBox);
  auto* img = bar->getComponent<eng::Image>();
  img->setFillMethod(eng::FillMethod::Radial360);
  // Values outside 0 to 1 go to the nearer end, and NaN comes out as 0 so that it cannot reach the
  // drawing.
  for (auto [set, expect] : {std::pair{0.3f, 0.3f}, {1.5f, 1.f}, {-0.2f, 0.f}, {NAN, 0.f}}) {
    img->setFillAmount(set);
    EXPECT_FLOAT_EQ(img->fillAmount(), expect) << set;
  }
  img->setFillAmount(0.6f);
  auto list = eng::buildUiDrawList(scene(), 1920, 1080);
  ASSERT_EQ(list.items.size(), 1u);
  auto& q = std::get<eng::UiQuad>(list.items[0]);
  EXPECT_EQ(q.fillMethod, eng::FillMethod::Radial360);
  EXPECT_FLOAT_EQ(q.fillAmount, 0.6f);
}

// The turn is the drawing's alone: the rect, and what the pointer reaches, stay upright.
TEST_F(UiTest, ATurnedImageReachesTheDrawListAndThePointerStillSeesItsUprightRect) {
  // The pivot is the middle of the bottom edge and sits at the screen's centre, so the upright
  // rect runs from x 940 to 980 and from y 540 to 940.
  GameObject* bar =
      panel(canvas(), "Bar", {.pivot = {0.5f, 0.f}, .pos = {0, 0}, .size = {40, 400}});
  bar->getComponent<eng::Image>()->setRotation(90.f);
  auto list = eng::buildUiDrawList(scene(), 1920, 1080);
  ASSERT_EQ(list.items.size(), 1u);
  const auto& q = std::get<eng::UiQuad>(list.items[0]);
  EXPECT_FLOAT_EQ(q.rotation, 90.f);
  EXPECT_EQ(q.pivot, vec2(0.5f, 0.f)) << "it turns about the rect's pivot";
  expectRectNear(q.rect, {{940, 540}, {980, 940}});
  // Near the upper end of the upright bar; a hit test that followed the turn would miss here.
  EXPECT_EQ(eng::uiHitTest(scene(), {960, 900}, {1920, 1080}), bar);
  // Off to the left of the upright rect, which starts at x 940, so nothing is hit however the
  // image is drawn.
  EXPECT_EQ(eng::uiHitTest(scene(), {800, 560}, {1920, 1080}), nullptr);
}

TEST_F(UiTest, DrawListFollowsDrawOrderAndScalesText) {
  screen(1280, 720);
  GameObject* root = canvas();
  GameObject* b = panel(root, "Button", kButtonBox);
  GameObject* label = rect(b, "Label", kFullScreen);
  auto* text = label->addComponent<eng::Text>();
  text->setText("PLAY");
  text->setFontSize(48);
  text->setOutlineWidth(3.f);
  text->setAlignment(eng::TextAlignment::MiddleCenter);
  panel(root, "Over", kButtonBox);
  GameObject* hidden = panel(root, "Hidden", kButtonBox);
  // Only the Image is switched off; the object stays active, and it must still add nothing to the
  // list.
  hidden->getComponent<eng::Image>()->setEnabled(false);

  auto list = eng::buildUiDrawList(scene(), 1280, 720);
  // A parent comes before its children, and its whole subtree before the next sibling: the
  // button's quad, its label, then "Over". Later items are drawn on top.
  ASSERT_EQ(list.items.size(), 3u);
  EXPECT_EQ(std::get<eng::UiQuad>(list.items[0]).source, b->handle());
  auto& run = std::get<eng::UiTextRun>(list.items[1]);
  EXPECT_EQ(run.text, "PLAY");
  // The canvas scale at 1280x720 is 2/3, so 48 becomes 32 and the outline of 3 becomes 2. The list
  // holds pixels, and a backend need not know the scale.
  EXPECT_FLOAT_EQ(run.fontSize, 32.f);
  EXPECT_FLOAT_EQ(run.outlineWidth, 2.f);
  EXPECT_EQ(run.alignment, eng::TextAlignment::MiddleCenter);
  expectRectNear(run.rect, eng::uiScreenRect(*b, {1280, 720}));
  EXPECT_EQ(std::get<eng::UiQuad>(list.items[2]).source, root->findChild("Over")->handle());
}

// ---- Scene data ---------------------------------------------------------------------------------

const char* kMenuScene = R"({
  "objects": [
    {"name": "Canvas", "components": [
       {"type": "Canvas", "fields": {"referenceResolution": [1920, 1080], "matchWidthOrHeight": 0.5}}],
     "children": [
       {"name": "Mute", "components": [
          {"type": "RectTransform", "fields": {"anchorMin": [1, 1], "anchorMax": [1, 1],
             "pivot": [1, 1], "anchoredPosition": [-20, -20], "sizeDelta": [100, 100]}},
          {"type": "Image", "fields": {"color": [1, 1, 1], "sprite": "icon:speaker"}},
          {"type": "Button", "fields": {"onClick": [
             {"target": "Canvas/Sound", "component": "Toggle", "op": "setIsOn", "arg": false}]}}]},
       {"name": "Sound", "components": [
          {"type": "RectTransform", "fields": {"sizeDelta": [300, 60]}},
          {"type": "Image", "fields": {"sprite": "rounded"}},
          {"type": "Toggle", "fields": {"isOn": true, "graphic": "Canvas/Sound/Check"}}],
        "children": [{"name": "Check", "components": [{"type": "Image"}]}]},
       {"name": "Fuel", "components": [
          {"type": "RectTransform"},
          {"type": "Image", "fields": {"fillMethod": "vertical", "fillAmount": 1.7, "fillOrigin": 0}}]},
       {"name": "Speed", "components": [
          {"type": "RectTransform"},
          {"type": "Slider", "fields": {"value": 30, "minValue": 0, "maxValue": 20, "wholeNumbers": true}}]},
       {"name": "Title", "components": [
          {"type": "RectTransform", "fields": {"anchorMin": [0, 1], "anchorMax": [1, 1],
             "pivot": [0.5, 1], "sizeDelta": [0, 120]}},
          {"type": "Text", "fields": {"text": "Curbline", "fontSize": 72, "alignment": "middleCenter",
             "bold": true, "outlineColor": [0, 0, 0, 1], "outlineWidth": 2}}]}]}
  ]})";

TEST_F(UiTest, WidgetsLoadFromSceneDataAndWiredClicksReachTheirTargets) {
  ASSERT_TRUE(h_.loadJson("Menu", kMenuScene)) << testing::PrintToString(h_.log().lines());
  auto* sound = h_.component<eng::Toggle>("Canvas/Sound");
  ASSERT_NE(sound, nullptr);
  EXPECT_TRUE(sound->isOn());
  // The scene asks for 1.7; loaded fields are held to the same 0 to 1 range as the setter's
  // argument.
  EXPECT_FLOAT_EQ(h_.component<eng::Image>("Canvas/Fuel")->fillAmount(), 1.f);
  EXPECT_FLOAT_EQ(h_.component<eng::Slider>("Canvas/Speed")->value(), 20.f)
      << "the value is clamped to the range listed after it";
  EXPECT_EQ(h_.component<eng::Text>("Canvas/Title")->alignment(), eng::TextAlignment::MiddleCenter);

  GameObject* mute = h_.object("Canvas/Mute");
  // Anchored and pivoted at the top right with an inset of 20: the right edge is 1920 - 20, the
  // top edge 1080 - 20, and the size is 100 each way.
  expectRectNear(eng::uiScreenRect(*mute, {1920, 1080}), {{1800, 960}, {1900, 1060}});
  // The click lands on "Mute", whose wiring in the data calls setIsOn with false on the other
  // widget's Toggle. That in turn hides the check named as its graphic.
  clickAt({1850, 1010});
  EXPECT_FALSE(sound->isOn());
  EXPECT_FALSE(h_.object("Canvas/Sound/Check")->activeSelf());
}

TEST_F(UiTest, BadWidgetDataFailsToLoadAndNamesTheField) {
  const char* bad = R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}],
    "children": [{"name": "Bar", "components": [{"type": "Image", "fields": {"fillMethod": "diagonal"}}]}]}]})";
  EXPECT_FALSE(h_.loadJson("Bad", bad));
  // The object's path and the field's name must stand in the same log line; finding them in
  // separate lines would not tell the reader which widget is at fault.
  bool named = false;
  for (const std::string& line : h_.log().lines())
    named = named || (line.find("Canvas/Bar") != std::string::npos &&
                      line.find("fillMethod") != std::string::npos);
  EXPECT_TRUE(named) << testing::PrintToString(h_.log().lines());
}

}  // namespace

namespace {

// The shipped widget prefabs, as the gallery places them: wired through their own paths, themed,
// and answering the pointer the way their looks promise.
TEST(WidgetPrefabs, TheGalleryWidgetsWorkThroughThePointer) {
  test::Harness h;
  ASSERT_TRUE(h.load("WidgetGallery")) << ::testing::PrintToString(h.log().lines());
  auto* music = h.component<eng::Toggle>("Canvas/Panel/Music");
  ASSERT_TRUE(music && music->isOn());
  // The tap lands on a child, so it works only if the press is handed up to the Toggle above the
  // label.
  h.tap("Canvas/Panel/Music/Label");
  EXPECT_FALSE(music->isOn()) << "the label is part of the toggle's hit area";
  EXPECT_FALSE(h.object("Canvas/Panel/Music/Box/Check")->activeSelf());
  h.tap("Canvas/Panel/Locked");
  EXPECT_TRUE(h.component<eng::Toggle>("Canvas/Panel/Locked")->isOn()) << "disabled stays";
  auto* normal = h.component<eng::Button>("Canvas/Panel/Normal");
  // Drawing exactly the normal colour means that no hover or press tint is active, and that the
  // image's own colour leaves it unchanged.
  EXPECT_EQ(h.component<eng::Image>("Canvas/Panel/Normal")->drawColor(), normal->normalColor());
  EXPECT_EQ(h.component<eng::Button>("Canvas/Panel/Disabled")->state(),
            eng::Selectable::State::Disabled);
  EXPECT_TRUE(h.object("Canvas/Panel/Focused/Focus")->activeSelf());
  EXPECT_FALSE(h.object("Canvas/Panel/Normal/Focus")->activeSelf());
  EXPECT_EQ(h.component<eng::Text>("Canvas/Panel/Coins/Caption")->text(), "COINS");
}

// Until a mouse or finger reports a position there is no pointer, so a button in the corner where
// a default position would rest is not hovered; the first report brings the pointer in.
TEST_F(UiTest, NoPointerHoversNothingUntilOneIsReported) {
  GameObject* c = canvas();
  GameObject* corner = button(
      c, "Corner", {{0.f, 0.f}, {0.f, 0.f}, {0.f, 0.f}, {0.f, 0.f}, {200.f, 200.f}}, nullptr);
  auto* widget = corner->getComponent<eng::Button>();
  // Several frames show that waiting alone never makes a pointer appear.
  for (int i = 0; i < 3; ++i) host().frame(0.02f);
  EXPECT_FALSE(engine().input().pointerPresent());
  EXPECT_EQ(widget->state(), eng::Selectable::State::Normal);
  // The corner (0, 0) lies on the button. The position is reported without a press, so the state
  // changes just because a pointer now exists.
  pointerFrame({0.f, 0.f}, false);
  EXPECT_TRUE(engine().input().pointerPresent());
  EXPECT_EQ(widget->state(), eng::Selectable::State::Highlighted);
}

}  // namespace
