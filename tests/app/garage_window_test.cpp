// The garage and the showcase in a real window (run under xvfb-run; skipped without a display):
// synthetic SDL mouse and touch events at the widgets' screen positions press the buttons and
// drag the turntable, as a player's hand would. With CURBLINE_SCREENS_DIR set, each screen and
// panel is also saved there as garage-*.png and showcase-*.png at 1280x720 and 800x600:
//
//   CURBLINE_SCREENS_DIR=docs/screens xvfb-run -a -s "-screen 0 1280x720x24"
//       build/tests/test_app --gtest_filter='GarageWindow.*'   (one command line)
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>

#include "app/garage_app_fixture.h"
#include "app/window_driver.h"
#include "game/garage/cam_train_sel.h"
#include "game/garage/showcase_ride.h"
#include "game/shared/menu_flags.h"
#include "game/shared/pref_keys.h"
#include "platform/engine.h"
#include "platform/host/engine_host.h"
#include "platform/host/window.h"
#include "platform/preferences.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace {

namespace fs = std::filesystem;
namespace keys = game::keys;

class GarageWindow : public test::GarageAppTest {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
    GarageAppTest::SetUp();
    if (const char* dir = std::getenv("CURBLINE_SCREENS_DIR")) screensDir_ = dir;
  }
  void closeGame() override {
    driver_.reset();  // before its engine
    GarageAppTest::closeGame();
  }

  /// The game on `scene` in a hidden window of `width` x `height`.
  void open(const std::string& scene, int width = 1280, int height = 720, int coins = 0) {
    makeGame(scene, false, coins);
    driver_ = std::make_unique<test::WindowDriver>(engine(), width, height);
    if (!driver_->ok()) GTEST_SKIP() << "no OpenGL window on this display";
    ASSERT_TRUE(game_->loadFirstScene());
    frames(1);  // the scene's first frame, in which its controllers start
  }
  void frames(int n) { driver_->frames(n); }
  bool until(const std::function<bool()>& done) { return driver_->until(done); }
  template <typename T>
  T* controller() {
    const auto found = engine().scene().findObjectsOfType<T>();
    EXPECT_EQ(found.size(), 1u);
    return found.empty() ? nullptr : found.front();
  }
  /// The showcase's camera has glided to the spot of the vehicle shown.
  bool cameraAtSpot() {
    const CamTrainSel* c = controller<CamTrainSel>();
    const eng::GameObject* camera = c ? c->cam.get() : nullptr;
    const eng::GameObject* spot = c ? c->setCamPos.get() : nullptr;
    return camera && spot &&
           glm::length(camera->transform().position() - spot->transform().position()) < 0.02f;
  }
  float barValue(const std::string& path) {
    const eng::GameObject* o = find(path);
    const eng::Slider* bar = o ? o->getComponent<eng::Slider>() : nullptr;
    return bar ? bar->value() : -1.f;
  }
  bool scene(const std::string& name) { return engine().scene().name() == name; }
  static void mouse(Uint32 type, SDL_Point p) { test::WindowDriver::mouse(type, p); }
  static void finger(Uint32 type, float x, float y) { test::WindowDriver::finger(type, x, y); }
  void click(const std::string& path) { driver_->click(find(path)); }
  /// The turntable's yaw, in degrees about the downward axis.
  float tableYaw() {
    const glm::vec3 side = find("Turntable")->transform().rotation() * glm::vec3(1.f, 0.f, 0.f);
    return glm::degrees(std::atan2(side.z, side.x));
  }
  void shot(const std::string& name) { driver_->shot(screensDir_, name); }

  fs::path screensDir_;
  std::unique_ptr<test::WindowDriver> driver_;
};

TEST_F(GarageWindow, TheMouseAndATouchDragTheTurntable) {
  open("CarSelection");
  const int w = driver_->window().width(), h = driver_->window().height();
  // Mouse: a quarter of the width to the right turns it by 87.5 degrees.
  const SDL_Point from{w / 2, h / 3};
  mouse(SDL_MOUSEMOTION, from);
  frames(1);
  mouse(SDL_MOUSEBUTTONDOWN, from);
  frames(1);
  const float start = tableYaw();
  mouse(SDL_MOUSEMOTION, {from.x + w / 4, from.y + 40});
  frames(1);
  mouse(SDL_MOUSEBUTTONUP, {from.x + w / 4, from.y + 40});
  frames(1);
  EXPECT_NEAR(tableYaw() - start, 87.5f, 0.5f);

  // Touch: the first finger is the pointer; a tenth of the width to the left is -35 degrees.
  finger(SDL_FINGERDOWN, 0.5f, 0.3f);
  frames(1);
  const float second = tableYaw();
  finger(SDL_FINGERMOTION, 0.4f, 0.35f);
  frames(1);
  finger(SDL_FINGERUP, 0.4f, 0.35f);
  frames(1);
  EXPECT_NEAR(tableYaw() - second, -35.f, 0.5f);
}

TEST_F(GarageWindow, EveryGarageScreenAndPanelThroughTheMouse) {
  for (const auto& [width, height] : {std::pair{1280, 720}, std::pair{800, 600}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    open("CarSelection", width, height, 1200);
    if (IsSkipped()) return;
    shot("garage-owned");
    click("Canvas/Next");
    ASSERT_EQ(text("Canvas/Name"), "Sedan");
    ASSERT_TRUE(shown("Canvas/Offer/Buy"));
    shot("garage-locked");
    click("Canvas/Offer/Buy");
    ASSERT_TRUE(shown("Canvas/NotEnoughCoins"));
    shot("garage-not-enough-coins");
    click("Canvas/NotEnoughCoins/Panel/Close");
    ASSERT_FALSE(shown("Canvas/NotEnoughCoins"));
    click("Canvas/Next");
    click("Canvas/Next");
    click("Canvas/Next");
    ASSERT_EQ(text("Canvas/Name"), "Sports Car");
    shot("garage-last");
    click("Canvas/Prev");
    click("Canvas/Prev");
    click("Canvas/Prev");
    click("Canvas/Prev");
    ASSERT_EQ(text("Canvas/Name"), "Hatchback");
    click("Canvas/Offer/Select");
    ASSERT_TRUE(shown("Canvas/Loading"));
    ASSERT_TRUE(until([&] { return barValue("Canvas/Loading/Bar") >= 0.25f; }));
    shot("garage-loading");
    EXPECT_TRUE(until([&] { return scene("GamePlay"); }));
  }
}

TEST_F(GarageWindow, EveryShowcaseScreenThroughTheMouse) {
  for (const auto& [width, height] : {std::pair{1280, 720}, std::pair{800, 600}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    open("Train Selection", width, height, 1200);
    if (IsSkipped()) return;
    shot("showcase-first");
    click("Canvas/Next");
    ASSERT_EQ(text("Canvas/Info/Tag"), " M-330");
    ASSERT_TRUE(shown("Canvas/Actions/Lock"));
    ASSERT_TRUE(until([&] { return cameraAtSpot(); }));
    shot("showcase-locked");
    click("Canvas/Prev");
    click("Canvas/Prev");
    ASSERT_EQ(text("Canvas/Info/Tag"), " T-786");
    ASSERT_TRUE(until([&] { return cameraAtSpot(); }));
    click("Canvas/Actions/Buy");
    ASSERT_TRUE(shown("Canvas/Actions/Choose"));
    shot("showcase-unlocked");
    click("Canvas/Actions/Choose");
    // A windowed background load switches once the worker has parsed the scene, however long the
    // machine takes for that.
    ASSERT_TRUE(until([&] { return scene("Train simulation"); }));
    frames(1);
    const ShowcaseRide* ride = controller<ShowcaseRide>();
    ASSERT_NE(ride, nullptr);
    const int last = CamTrainSel::kVehicleCount - 1;  // T-786
    EXPECT_EQ(ride->chosen(), last) << "the vehicle chosen rides";
    const eng::GameObject* rider = ride->vehicles[last].get();
    ASSERT_NE(rider, nullptr);
    const glm::vec3 from = rider->transform().position();
    ASSERT_TRUE(until([&] { return glm::length(rider->transform().position() - from) > 10.f; }))
        << "the ride moves";
    shot("showcase-ride");
    click("Canvas/Back");
    EXPECT_EQ(engine().scene().name(), "MainMenu");
  }
}

}  // namespace
