// Every screen of the shipped game at a portrait, a small, a common and a very wide window: no
// control or text leaves the window, no control covers another, and no text runs over another
// text or over a control it does not belong to. Texts are measured as the renderer sets them
// (wrapped at their rect's width, placed by their alignment), so a label too long for its place
// shows up even when its rect fits. Solved headless from the scenes' anchors, as the window lays
// them out.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/headless_game_fixture.h"
#include "engine/ui_layout.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/parking_sensors.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/host/engine_host.h"
#include "platform/object.h"
#include "platform/scene.h"
#include "platform/text_metrics.h"
#include "platform/ui.h"

namespace {

constexpr glm::ivec2 kSizes[] = {{600, 1000}, {800, 600}, {1280, 720}, {2560, 1080}};

struct Placed {
  eng::GameObject* object;
  eng::UiRect rect;
};

std::ostream& operator<<(std::ostream& out, const Placed& p) {
  return out << p.object->path() << " (" << p.rect.min.x << "," << p.rect.min.y << " to "
             << p.rect.max.x << "," << p.rect.max.y << ")";
}

using test::overlap;

eng::UiRect intersect(const eng::UiRect& a, const eng::UiRect& b) {
  return {glm::max(a.min, b.min), glm::min(a.max, b.max)};
}
bool inside(const eng::UiRect& r, glm::ivec2 screen) {
  // Half a pixel of slack: anchors solve in floats.
  return r.min.x >= -0.5f && r.min.y >= -0.5f && r.max.x <= screen.x + 0.5f &&
         r.max.y <= screen.y + 0.5f;
}
bool related(eng::GameObject* a, eng::GameObject* b) {
  for (eng::GameObject* o = a; o; o = o->transform().parent())
    if (o == b) return true;
  for (eng::GameObject* o = b; o; o = o->transform().parent())
    if (o == a) return true;
  return false;
}
/// The widgets that own a place: what takes the pointer, and the sensors' bars, which are read at a
/// glance while driving and so must not lie over a control.
bool isControl(eng::GameObject& o) {
  return o.getComponent<eng::Button>() || o.getComponent<eng::Toggle>() ||
         o.getComponent<eng::Slider>() || o.getComponent<eng::Scrollbar>() ||
         o.getComponent<ParkingSensors>();
}

/// The ink of a text as the renderer lays it: lines wrapped at the rect's width, the block placed
/// by the alignment's row and column.
eng::UiRect inkRect(const eng::Text& text, const eng::UiNode& node) {
  const float px = static_cast<float>(text.fontSize()) * node.scale;
  const eng::TextExtent e = eng::measureText(text.text(), px, text.bold(), node.rect.size().x);
  const int a = static_cast<int>(text.alignment());
  const int column = a % 3, row = a / 3;
  const eng::UiRect& r = node.rect;
  const float left = column == 0   ? r.min.x
                     : column == 1 ? r.center().x - e.width * 0.5f
                                   : r.max.x - e.width;
  const float top = row == 0   ? r.max.y
                    : row == 1 ? r.center().y + e.height * 0.5f
                               : r.min.y + e.height;
  return {{left, top - e.height}, {left + e.width, top}};
}

/// Drops from `placed` what `node` hides: a graphic that catches the pointer (a modal's shade, a
/// lock over a level button) hides every earlier widget it wholly covers, as neither the pointer
/// nor the eye reaches it then. A widget's own children never hide it.
void hideCovered(const eng::UiNode& node, std::vector<Placed>& placed) {
  const auto* g = node.object->getComponent<eng::Graphic>();
  if (!g || !g->enabled() || !g->raycastTarget() || g->drawColor().a <= 0.f) return;
  const eng::UiRect cover = intersect(node.rect, node.clip);
  std::erase_if(placed, [&](const Placed& p) {
    const bool within = p.rect.min.x >= cover.min.x && p.rect.min.y >= cover.min.y &&
                        p.rect.max.x <= cover.max.x && p.rect.max.y <= cover.max.y;
    return within && !related(p.object, node.object);
  });
}

class ScreenLayout : public test::HeadlessGameTest {
 protected:
  bool until(const std::function<bool()>& done, int maxFrames = 600) {
    for (int i = 0; i < maxFrames && !done(); ++i) frames(1);
    return done();
  }

  /// The screen as it stands, named `name`, checked at every window size.
  void expectLaidOut(const std::string& name) {
    SCOPED_TRACE(name);
    const glm::ivec2 window{engine().device().screenWidth(), engine().device().screenHeight()};
    for (const glm::ivec2 screen : kSizes) {
      SCOPED_TRACE(std::to_string(screen.x) + "x" + std::to_string(screen.y));
      // A frame at that size first: what takes another place on an upright screen moves there.
      eng::host(engine()).device().setScreenSize(screen.x, screen.y);
      frames(1);
      std::array<eng::Scene*, 1> scenes{&engine().scene()};
      const eng::UiLayout layout = eng::solveUiLayout(scenes, screen);
      std::vector<Placed> controls, texts;
      for (const eng::UiNode& node : layout.nodes) {
        hideCovered(node, controls);
        hideCovered(node, texts);
        if (isControl(*node.object)) {
          const eng::UiRect r = intersect(node.rect, node.clip);
          if (!r.empty()) controls.push_back({node.object, r});
        }
        const auto* text = node.object->getComponent<eng::Text>();
        if (text && text->enabled() && !text->text().empty() && text->drawColor().a > 0.f) {
          const eng::UiRect ink = inkRect(*text, node);
          if (overlap(ink, node.clip)) texts.push_back({node.object, ink});
        }
      }
      ASSERT_GE(controls.size() + texts.size(), 2u);
      for (std::size_t i = 0; i < controls.size(); ++i) {
        EXPECT_TRUE(inside(controls[i].rect, screen)) << controls[i] << " leaves";
        for (std::size_t j = i + 1; j < controls.size(); ++j)
          if (!related(controls[i].object, controls[j].object)) {
            EXPECT_FALSE(overlap(controls[i].rect, controls[j].rect))
                << controls[i] << " and " << controls[j];
          }
      }
      for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_TRUE(inside(texts[i].rect, screen)) << texts[i] << " leaves";
        for (std::size_t j = i + 1; j < texts.size(); ++j)
          if (!related(texts[i].object, texts[j].object)) {
            EXPECT_FALSE(overlap(texts[i].rect, texts[j].rect))
                << texts[i] << " runs into " << texts[j];
          }
        for (const Placed& c : controls)
          if (!related(texts[i].object, c.object)) {
            EXPECT_FALSE(overlap(texts[i].rect, c.rect)) << texts[i] << " runs over " << c;
          }
      }
    }
    eng::host(engine()).device().setScreenSize(window.x, window.y);
    frames(1);
  }
};

TEST_F(ScreenLayout, TheSplash) {
  open("Splash");
  frames(2);
  expectLaidOut("splash");
}

TEST_F(ScreenLayout, TheMainMenuAndItsPanels) {
  open("MainMenu", {}, unlockEveryPanel);
  frames(2);
  expectLaidOut("main panel");
  everyMenuPanel([&](const std::string& panel) { expectLaidOut(panel); });
}

TEST_F(ScreenLayout, TheGarageAndItsPanels) {
  open("CarSelection");
  frames(2);
  expectLaidOut("an owned car");
  click("Canvas/Next");
  ASSERT_TRUE(shown("Canvas/Offer/Buy"));
  expectLaidOut("a locked car");
  click("Canvas/Offer/Buy");
  ASSERT_TRUE(shown("Canvas/NotEnoughCoins"));
  expectLaidOut("not enough coins");
}

TEST_F(ScreenLayout, DrivingPausedFailedAndComplete) {
  open("GamePlay", 10);  // a time trial: its clock shows too
  ASSERT_TRUE(until([&] { return shown("Canvas/Driving/Clock"); }));
  expectLaidOut("driving");
  auto* level = find("GameLogic")->getComponent<Managers::GameManager>();
  level->Pause();
  frames(2);
  expectLaidOut("paused");
  level->Resumegame();
  frames(2);
  level->Fail();
  ASSERT_TRUE(until([&] { return shown("Canvas/Failed"); }));
  expectLaidOut("failed");

  // A first level tells how to park in a briefing of several lines, over the driving panel.
  open("GamePlay", 1);
  ASSERT_TRUE(until([&] {
    return shown("Canvas/Driving/Briefing") &&
           !find("Canvas/Driving/Briefing/Text")->getComponent<eng::Text>()->text().empty();
  }));
  expectLaidOut("briefed");

  open("GamePlay", 0);
  frames(2);
  find("GameLogic")->getComponent<Managers::GameManager>()->Complete();
  ASSERT_TRUE(until([&] { return shown("Canvas/Complete"); }));
  expectLaidOut("complete");
}

}  // namespace
