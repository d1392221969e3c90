/// The game as the app builds it, for the ads' end-to-end tests: a device that ran the game before
/// (the shipped remote document active already, and served again), the user's settings file of
/// each test, the shipped splash with the ads object it carries, and then the shipped garage.
#pragma once

#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "app/garage_app_fixture.h"
#include "game/ads/ads_manager.h"
#include "game/garage/car_selection.h"
#include "platform/host/engine_host.h"
#include "platform/scene.h"

namespace test {

class AdsAppTest : public GarageAppTest {
 protected:
  /// Builds the game with `settings` as the user's settings file and `remoteChanges` over the
  /// shipped remote document; nothing is loaded yet.
  void makeAdsGame(const std::string& settings, bool headless,
                   const std::map<std::string, std::string>& remoteChanges = {},
                   int memoryMB = 2048) {
    makeGame("Splash", headless, 0, [&](app::Options& o) {
      const std::filesystem::path data = o.dataDir;  // the game's own, fresh
      std::filesystem::create_directories(data);
      std::ofstream(data / "settings.json") << settings;
      std::ifstream in(std::filesystem::path(CL_SOURCE_DIR) / "assets" / "remote-config.json");
      nlohmann::json doc = nlohmann::json::parse(in);
      for (const auto& [key, value] : remoteChanges) doc[key] = value;
      std::ofstream(data / "remote-config-active.json") << doc.dump(2);
      std::ofstream(data / "remote.json") << doc.dump(2);
      o.remoteConfig = (data / "remote.json").string();
      o.memoryMB = memoryMB;
    });
  }
  /// Loads the splash, lets the ads come up and load, and opens the garage before the splash's
  /// own interstitial is due. The fetches end on the remote client's thread, so the waits for
  /// them are in wall-clock time.
  CarSelection& openGarage() {
    EXPECT_TRUE(game_->loadFirstScene());
    EXPECT_TRUE(runUntil([&] {
      return AdsManager::Instance() && ads().bannerID_Mediation != AdsManager().bannerID_Mediation;
    })) << "the ads object's fetch did not end";
    run(3.f);
    EXPECT_EQ(engine().scene().name(), "Splash");
    EXPECT_TRUE(engine().scenes().loadImmediately("CarSelection"));
    CarSelection& garage = *find("Garage")->getComponent<CarSelection>();
    EXPECT_TRUE(runUntil([&] { return garage.fetchIsCompleted; }))
        << "the garage's fetch did not end";
    run(1.f);
    return garage;
  }
  /// Frames until `done`; false after 5 s of wall-clock time.
  bool runUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    eng::EngineHost host(engine());
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      host.frame(kFrameDt);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  void run(float seconds) {
    eng::EngineHost host(engine());
    for (int i = 0; i < int(seconds / kFrameDt); ++i) host.frame(kFrameDt);
  }
  AdsManager& ads() { return *AdsManager::Instance(); }

  /// An object of the surviving scene (the ads' overlay, the console) by path, inactive ones too.
  eng::GameObject* overlay(const std::string& path) {
    return findAnyObject(engine().scenes().persistent(), path);
  }
  bool overlayShown(const std::string& path) {
    eng::GameObject* o = overlay(path);
    return o && o->activeInHierarchy();
  }
  /// The network whose full-screen ad shows, and its placement; empty when none shows.
  std::string shownNetwork() { return cardText("Title"); }
  std::string shownPlacement() { return cardText("Placement"); }
  /// Taps a widget of the overlay: pointer down for a frame, up the next.
  void tapOverlay(const std::string& path) {
    eng::GameObject* o = overlay(path);
    ASSERT_NE(o, nullptr) << path;
    const glm::ivec2 screen{engine().device().screenWidth(), engine().device().screenHeight()};
    const glm::vec2 at = eng::uiScreenRect(*o, screen).center();
    eng::EngineHost host(engine());
    for (bool held : {true, false}) {
      host.input().setPointer(at, held);
      host.frame(kFrameDt);
    }
    run(0.1f);
  }

 private:
  std::string cardText(const char* part) {
    eng::GameObject* t = overlay(std::string("SandboxAds/FullScreen/Card/") + part);
    return t ? t->getComponent<eng::Text>()->text() : "";
  }
};

}  // namespace test
