// The shipped driving panel at the window sizes players use, wide, square and upright alike: every
// button, the dashboard, the map and the park and stop hints lie on the screen and none covers
// another, so each can be seen and takes its own clicks, and the dials' figures can be read. Solved
// headless from the scene's anchors, as the window lays it out.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "app/headless_game_fixture.h"
#include "platform/engine.h"
#include "platform/host/engine_host.h"
#include "platform/host/ui_draw_list.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "support/harness.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct Placed {
  std::string path;
  eng::UiRect rect;
};

using test::overlap;

// Every button under `o`, shown or not (the gear column's lit images sit behind their buttons
// by design and are left out).
void collectButtons(eng::GameObject& o, glm::ivec2 screen, std::vector<Placed>& out) {
  if (o.getComponent<eng::Button>()) out.push_back({o.path(), eng::uiScreenRect(o, screen)});
  for (eng::GameObject* c : o.transform().children()) collectButtons(*c, screen, out);
}

TEST(DrivingPanelLayout, NoControlCoversAnotherOrLeavesTheScreen) {
  eng::setLogEcho(false);
  const test::TempDir data("curbline-driving-layout");
  app::Options o;
  o.headless = true;
  o.level = 0;
  o.dataDir = data.path().string();
  app::GameApp game(o);
  ASSERT_TRUE(game.loadFirstScene());
  eng::host(game.engine()).frame(1.f / 60.f);
  eng::Scene& scene = game.engine().scene();
  eng::GameObject* driving = test::findAnyObject(scene, "Canvas/Driving");
  ASSERT_NE(driving, nullptr);

  // A phone held upright too: the dashboard and the map take other places there.
  const glm::ivec2 sizes[] = {{1280, 720},  {800, 600},   {1024, 768},
                              {1920, 1080}, {2400, 1080}, {600, 1000}};
  for (const glm::ivec2 screen : sizes) {
    SCOPED_TRACE(std::to_string(screen.x) + "x" + std::to_string(screen.y));
    eng::host(game.engine()).device().setScreenSize(screen.x, screen.y);
    eng::host(game.engine()).frame(1.f / 60.f);
    std::vector<Placed> placed;
    collectButtons(*driving, screen, placed);
    ASSERT_GE(placed.size(), 12u) << "pedals, arrows, gears, views, pause, horn";
    for (const char* path : {"Canvas/Driving/Dashboard", "Canvas/Driving/Gears/ParkHint",
                             "Canvas/Driving/Coins", "Canvas/Driving/Minimap"}) {
      eng::GameObject* w = test::findAnyObject(scene, path);
      ASSERT_NE(w, nullptr) << path;
      placed.push_back({path, eng::uiScreenRect(*w, screen)});
    }
    for (std::size_t i = 0; i < placed.size(); ++i) {
      const eng::UiRect& r = placed[i].rect;
      EXPECT_TRUE(r.min.x >= 0.f && r.min.y >= 0.f && r.max.x <= screen.x && r.max.y <= screen.y)
          << placed[i].path << " leaves the screen";
      for (std::size_t j = i + 1; j < placed.size(); ++j)
        EXPECT_FALSE(overlap(r, placed[j].rect)) << placed[i].path << " and " << placed[j].path;
    }
    // The dials' figures stay readable: at least 12 pixels high on every screen.
    int figures = 0;
    for (const eng::UiDrawItem& item : eng::buildUiDrawList(scene, screen.x, screen.y).items)
      if (const auto* t = std::get_if<eng::UiTextRun>(&item)) {
        const auto* text = dynamic_cast<eng::GameObject*>(eng::Object::resolve(t->source));
        if (!text || text->path().find("Canvas/Driving/Dashboard/") != 0 ||
            text->name().rfind("Figure", 0) != 0)
          continue;
        ++figures;
        EXPECT_GE(t->fontSize, 12.f) << text->path();
      }
    EXPECT_EQ(figures, 7 + 8) << "0 to 240 km/h by 40, 0 to 7 thousand rpm";
    // The stop hint takes the park hint's place: the gear button never shows both at once.
    eng::GameObject* stop = test::findAnyObject(scene, "Canvas/Driving/Gears/StopHint");
    ASSERT_NE(stop, nullptr);
    const eng::UiRect s = eng::uiScreenRect(*stop, screen);
    EXPECT_TRUE(s.min.x >= 0.f && s.min.y >= 0.f && s.max.x <= screen.x && s.max.y <= screen.y)
        << "the stop hint leaves the screen";
    for (const Placed& p : placed) {
      if (p.path == "Canvas/Driving/Gears/ParkHint") continue;
      EXPECT_FALSE(overlap(s, p.rect)) << "the stop hint and " << p.path;
    }
  }
}

}  // namespace
