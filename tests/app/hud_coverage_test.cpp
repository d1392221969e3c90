// The interface never hides the bay while the player parks: over the autopilot's run of each
// shipped level, in the default (chase) view and the top-down view, at 1280x720 and 800x600,
// every frame of the last 5 s before park shows at least 80 % of the bay's screen rectangle
// uncovered by opaque interface. The bay's rectangle is the box round its four top corners as the
// rendering camera projects them; a part off the screen counts as hidden. Opaque interface is
// what the UI draw list draws with alpha above 0.5: an image's rect, a text's block of lines,
// each cut to its clip; the ad overlay's views count as interface.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "app/game_run.h"
#include "game/ads/ads_manager.h"
#include "game/gameplay/autopilot.h"
#include "game/install.h"
#include "game/shared/bay_outline.h"
#include "platform/engine.h"
#include "platform/host/engine_host.h"
#include "platform/host/log_capture.h"
#include "platform/host/ui_draw_list.h"
#include "platform/render.h"
#include "platform/text_metrics.h"

namespace {

constexpr float kWindow = 5.f;         // seconds before park that are checked
constexpr float kMinUncovered = 0.8f;  // share of the bay's rectangle
constexpr float kOpaqueAlpha = 0.5f;
constexpr const char* kGameplayBanner = "SandboxAds/Mediation banner";

eng::UiRect intersect(const eng::UiRect& a, const eng::UiRect& b) {
  return {glm::max(a.min, b.min), glm::min(a.max, b.max)};
}

float area(const eng::UiRect& r) {
  return r.empty() ? 0.f : r.size().x * r.size().y;
}

/// The block of lines a text run draws, inside its rect by its alignment.
eng::UiRect inkOf(const eng::UiTextRun& t) {
  const eng::TextExtent e = eng::measureText(t.text, t.fontSize, t.bold, t.rect.size().x);
  const int a = static_cast<int>(t.alignment);
  const int column = a % 3, row = a / 3;
  const float w = std::min(e.width, t.rect.size().x), h = e.height;
  const float x0 = column == 0   ? t.rect.min.x
                   : column == 1 ? t.rect.center().x - w / 2
                                 : t.rect.max.x - w;
  const float y1 = row == 0   ? t.rect.max.y
                   : row == 1 ? t.rect.center().y + h / 2
                              : t.rect.min.y + h;
  return {{x0, y1 - h}, {x0 + w, y1}};
}

/// What the interface covers opaquely, as rectangles on the screen.
std::vector<eng::UiRect> opaqueRects(const eng::UiDrawList& list) {
  std::vector<eng::UiRect> out;
  for (const eng::UiDrawItem& item : list.items) {
    if (const auto* q = std::get_if<eng::UiQuad>(&item)) {
      if (q->color.a > kOpaqueAlpha) out.push_back(intersect(q->rect, q->clip));
    } else if (const auto* t = std::get_if<eng::UiTextRun>(&item)) {
      if (t->color.a > kOpaqueAlpha) out.push_back(intersect(inkOf(*t), t->clip));
    }
  }
  return out;
}

/// The share of `bay` that is on the screen and under none of `cover`.
float uncoveredShare(const eng::UiRect& bay, glm::vec2 screen,
                     const std::vector<eng::UiRect>& cover) {
  const float whole = area(bay);
  if (whole <= 0.f) return 0.f;
  const eng::UiRect seen = intersect(bay, {{0.f, 0.f}, screen});
  if (seen.empty()) return 0.f;
  std::vector<eng::UiRect> over;
  std::vector<float> xs{seen.min.x, seen.max.x}, ys{seen.min.y, seen.max.y};
  for (const eng::UiRect& c : cover) {
    const eng::UiRect part = intersect(c, seen);
    if (part.empty()) continue;
    over.push_back(part);
    xs.insert(xs.end(), {part.min.x, part.max.x});
    ys.insert(ys.end(), {part.min.y, part.max.y});
  }
  std::sort(xs.begin(), xs.end());
  std::sort(ys.begin(), ys.end());
  float covered = 0.f;
  for (std::size_t i = 0; i + 1 < xs.size(); ++i)
    for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
      const glm::vec2 mid{(xs[i] + xs[i + 1]) / 2, (ys[j] + ys[j + 1]) / 2};
      if (std::any_of(over.begin(), over.end(),
                      [&](const eng::UiRect& r) { return r.contains(mid); }))
        covered += (xs[i + 1] - xs[i]) * (ys[j + 1] - ys[j]);
    }
  return (area(seen) - covered) / whole;
}

TEST(HudCoverageShare, CountsOverlapsOnceAndTheOffScreenPartAsHidden) {
  const glm::vec2 screen{100, 100};
  const eng::UiRect bay{{10, 10}, {30, 30}};  // 400 px
  struct Case {
    const char* what;
    std::vector<eng::UiRect> cover;
    eng::UiRect bay;
    float share;
  } cases[] = {
      {"nothing over it", {}, bay, 1.f},
      {"a quarter", {{{0, 0}, {20, 20}}}, bay, 0.75f},
      {"the same quarter twice", {{{0, 0}, {20, 20}}, {{5, 5}, {20, 20}}}, bay, 0.75f},
      {"two halves that overlap", {{{10, 10}, {25, 30}}, {{15, 10}, {30, 30}}}, bay, 0.f},
      {"half off the screen", {}, {{90, 10}, {110, 30}}, 0.5f},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(uncoveredShare(c.bay, screen, c.cover), c.share) << c.what;
}

struct Row {
  int level;
  int view;  // 0 chase (the default), 2 top-down
  int width, height;
};

std::vector<Row> rows() {
  std::vector<Row> out;
  for (int level = 0; level < 15; ++level)
    for (int view : {0, 2})
      for (glm::ivec2 size : {glm::ivec2(1280, 720), glm::ivec2(800, 600)})
        out.push_back({level, view, size.x, size.y});
  return out;
}

void PrintTo(const Row& r, std::ostream* os) {
  *os << "level " << r.level << ", view " << r.view << ", " << r.width << "x" << r.height;
}

class HudCoverage : public ::testing::TestWithParam<Row> {};

TEST_P(HudCoverage, TheBayStaysInViewWhileTheAutopilotParks) {
  const Row row = GetParam();
  eng::setLogEcho(false);
  const auto dataDir =
      std::filesystem::temp_directory_path() / ("curbline-hud-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dataDir);
  struct Sample {
    float at, share;
  };
  std::deque<Sample> recent;
  float worst = 1.f, worstAt = 0.f;
  {
    // The shipped ads on a device that ran the game before: the sandbox networks fill, the
    // remote values are active from the start, and the level is entered once the ads object has
    // its ids, as the splash gives it time to; the gameplay banner then lies over the level. The
    // preferences are new, so the first level shows its lesson.
    std::filesystem::create_directories(dataDir);
    std::filesystem::copy_file(
        std::filesystem::path(CL_SOURCE_DIR) / "assets" / "remote-config.json",
        dataDir / "remote-config-active.json");
    test::RunOptions o;
    o.level = row.level;
    o.adsFill = true;
    o.prepare = [&](eng::Engine& e) { eng::host(e).device().setScreenSize(row.width, row.height); };
    test::GameRun run(dataDir, o);
    ASSERT_TRUE(run.loaded());
    ASSERT_TRUE(run.untilDelivered([] {
      const AdsManager* ads = AdsManager::Instance();
      return ads && ads->bannerID_Mediation != AdsManager().bannerID_Mediation;
    })) << "the ads object's fetch did not end";
    eng::Engine& e = run.engine();
    ASSERT_TRUE(e.scenes().loadImmediately(run.scene()));
    ASSERT_TRUE(run.untilDelivered([&] { return run.shown(kGameplayBanner); }))
        << "the gameplay banner did not show";
    Autopilot* pilot = startAutopilot(e);
    run.frames();
    ASSERT_TRUE(game::selectView(e, row.view));
    game::FinishPad* pad = game::findFinishPad(e);
    ASSERT_NE(pad, nullptr);
    const glm::vec2 screen(row.width, row.height);
    float t = 0.f;
    for (int i = 0; i < 60 * 200; ++i) {
      run.frames();
      // The frame that parked has begun the ending (its interstitial, its panel).
      if (pilot->result() != Autopilot::Result::Driving) break;
      t += test::GameRun::kFrame;
      const eng::Camera* camera = eng::Camera::main(e);
      ASSERT_NE(camera, nullptr);
      const game::BayOnScreen bay = game::bayOnScreen(game::bayOutline(*pad), *camera, screen);
      const float share =
          bay.inFront ? uncoveredShare(bay.rect, screen,
                                       opaqueRects(eng::buildUiDrawList(e, row.width, row.height)))
                      : 0.f;
      recent.push_back({t, share});
      while (recent.front().at < t - kWindow) recent.pop_front();
    }
    ASSERT_EQ(pilot->result(), Autopilot::Result::Completed)
        << Autopilot::resultName(pilot->result());
    for (const Sample& x : recent)
      if (x.share < worst) worst = x.share, worstAt = x.at;
    EXPECT_GE(worst, kMinUncovered) << "at " << worstAt << " s, park at " << t << " s";
  }
  std::filesystem::remove_all(dataDir);
}

INSTANTIATE_TEST_SUITE_P(, HudCoverage, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& p) {
                           return "Level" + std::to_string(p.param.level) +
                                  (p.param.view == 0 ? "Chase" : "Top") +
                                  std::to_string(p.param.width) + "x" +
                                  std::to_string(p.param.height);
                         });

}  // namespace
