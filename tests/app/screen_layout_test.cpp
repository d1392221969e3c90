// Every screen of the shipped game at a portrait, a small, a common and a very wide window: no
// control or text leaves the window, no control covers another, and no text runs over another
// text or over a control it does not belong to. Texts are measured as the renderer sets them
// (wrapped at their rect's width, placed by their alignment), so a label too long for its place
// shows up even when its rect fits. Solved headless from the scenes' anchors, as the window lays
// them out.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "engine/ui_layout.h"
#include "game/gameplay/game_manager.h"
#include "platform/engine.h"
#include "platform/host/engine_host.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/scene.h"
#include "platform/text_metrics.h"
#include "platform/ui.h"
#include "support/harness.h"

namespace {

namespace fs = std::filesystem;

constexpr glm::ivec2 kSizes[] = {{600, 1000}, {800, 600}, {1280, 720}, {2560, 1080}};

struct Placed {
  eng::GameObject* object;
  eng::UiRect rect;
};

std::ostream& operator<<(std::ostream& out, const Placed& p) {
  return out << p.object->path() << " (" << p.rect.min.x << "," << p.rect.min.y << " to "
             << p.rect.max.x << "," << p.rect.max.y << ")";
}

bool overlap(const eng::UiRect& a, const eng::UiRect& b) {
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}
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
bool isControl(eng::GameObject& o) {
  return o.getComponent<eng::Button>() || o.getComponent<eng::Toggle>() ||
         o.getComponent<eng::Slider>() || o.getComponent<eng::Scrollbar>();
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

class ScreenLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::setLogEcho(false);
    data_ = fs::temp_directory_path() / ("curbline-screen-layout-" + std::to_string(::getpid()));
    fs::remove_all(data_);
  }
  void TearDown() override {
    game_.reset();
    fs::remove_all(data_);
  }

  /// The shipped game started on `scene` (gameplay `level` chosen), `prefs` stored first.
  void open(const std::string& scene, std::optional<int> level = {},
            const std::function<void(eng::Engine&)>& prefs = {}) {
    game_.reset();
    fs::remove_all(data_);
    fs::create_directories(data_);
    app::Options o;
    o.headless = true;
    o.dataDir = data_.string();
    o.scene = scene;
    o.level = level;
    game_ = std::make_unique<app::GameApp>(o);
    if (prefs) prefs(engine());
    ASSERT_TRUE(game_->loadFirstScene());
    frames(2);
  }
  eng::Engine& engine() { return game_->engine(); }
  eng::GameObject* find(const std::string& path) {
    return test::findAnyObject(engine().scene(), path);
  }
  bool shown(const std::string& path) {
    eng::GameObject* o = find(path);
    return o && o->activeInHierarchy();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) eng::host(engine()).frame(1.f / 60.f);
  }
  bool until(const std::function<bool()>& done, int maxFrames = 600) {
    for (int i = 0; i < maxFrames && !done(); ++i) frames(1);
    return done();
  }
  void click(const std::string& path) {
    eng::GameObject* o = find(path);
    ASSERT_NE(o, nullptr) << path;
    ASSERT_TRUE(eng::uiClick(*o)) << path;
    frames(2);
  }

  /// The screen as it stands, named `name`, checked at every window size.
  void expectLaidOut(const std::string& name) {
    SCOPED_TRACE(name);
    for (const glm::ivec2 screen : kSizes) {
      SCOPED_TRACE(std::to_string(screen.x) + "x" + std::to_string(screen.y));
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
  }

  fs::path data_;
  std::unique_ptr<app::GameApp> game_;
};

TEST_F(ScreenLayout, TheSplash) {
  open("Splash");
  expectLaidOut("splash");
}

TEST_F(ScreenLayout, TheMainMenuAndItsPanels) {
  open("MainMenu", {}, [](eng::Engine& e) {
    e.prefs().setInt("ModeLoadingAdShown", 1);  // Play goes straight to mode selection
    e.prefs().setInt("UnlockedLevel10", 1);     // and the time-trial levels open
  });
  expectLaidOut("main panel");
  const struct {
    const char* open;
    const char* panel;
    const char* close;
  } panels[] = {
      {"Canvas/Main/Settings", "Canvas/SettingsPanel", nullptr},
      {"Canvas/SettingsPanel/Box/Keys", "Canvas/KeysPanel", nullptr},
      {"Canvas/KeysPanel/Box/Rows/Throttle", "Canvas/KeysPanel/Capture",
       "Canvas/KeysPanel/Capture/Box/Cancel"},
      {"Canvas/KeysPanel/Box/Close", "Canvas/SettingsPanel", "Canvas/SettingsPanel/Box/Close"},
      {"Canvas/Main/Quit", "Canvas/QuitPanel", "Canvas/QuitPanel/Box/No"},
      {"Canvas/Main/MoreGames", "Canvas/MoreGamesPanel", "Canvas/MoreGamesPanel/Box/Close"},
      {"Canvas/Main/RateUs", "Canvas/RateUsPanel", "Canvas/RateUsPanel/Box/Close"},
      {"Canvas/Main/Privacy", "Canvas/PrivacyPanel", "Canvas/PrivacyPanel/Box/Close"},
      {"Canvas/Main/DailyReward", "Canvas/RewardPanel", "Canvas/RewardPanel/Box/Ok"},
      {"Canvas/Main/Play", "Canvas/ModeSelection", nullptr},
      {"Canvas/ModeSelection/Box/Classic", "Canvas/ClassicLevels", "Canvas/BackClassic"},
      {"Canvas/ModeSelection/Box/TimeTrial", "Canvas/TimeTrialLevels", "Canvas/BackTimeTrial"},
  };
  for (const auto& p : panels) {
    click(p.open);
    ASSERT_TRUE(shown(p.panel)) << p.panel;
    expectLaidOut(p.panel);
    if (p.close) click(p.close);
  }
}

TEST_F(ScreenLayout, TheGarageAndItsPanels) {
  open("CarSelection");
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

  open("GamePlay", 0);
  find("GameLogic")->getComponent<Managers::GameManager>()->Complete();
  ASSERT_TRUE(until([&] { return shown("Canvas/Complete"); }));
  expectLaidOut("complete");
}

}  // namespace
