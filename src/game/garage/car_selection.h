/// CarSelection, the garage scene's controller: browses five vehicles on a turntable spun by
/// dragging, sells locked ones for coins (offering an ad when short), stores the chosen one and
/// returns to the menu or loads gameplay behind a loading bar (a load that fails closes it). Refs
/// are its own scene's; main thread.
#pragma once

#include <array>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio_source.h"
#include "platform/component.h"
#include "platform/reflect.h"
#include "platform/remote_config.h"
#include "platform/scene_manager.h"
#include "platform/ui.h"

class CarSelection : public eng::Component {
 public:
  static constexpr int kVehicleCount = 5;
  static constexpr int kLastVehicle = kVehicleCount - 1;
  /// Price of each vehicle in coins; vehicle 0 is free and always owned.
  static constexpr std::array<int, kVehicleCount> kCosts = {0, 2500, 5000, 7500, 10000};
  /// Coins the scene's reward claim pays for a rewarded video finished in this garage (the video
  /// itself pays its own 1000 when it ends).
  static constexpr int kAdReward = 2500;
  /// Degrees the turntable turns for a drag across the whole screen width.
  static constexpr float kDegreesPerScreenWidth = 350.f;
  /// The video network's placement that the ad button stands for.
  static constexpr const char* kRewardedPlacement = "rewardedVideo";

  CarSelection() = default;
  static void reflect(eng::TypeBuilder<CarSelection>& t);

  void Next();
  void Prev();
  void Buy();
  void Select();
  void OnClickWatchAD();
  void Exit();
  void PlaySound();
  void GiveReward();

  void FetchComplete(const eng::TaskResult& result);

  // Editor fields.
  eng::Ref<eng::GameObject> carsParent;
  std::vector<eng::Ref<eng::GameObject>> cars;
  std::vector<eng::Ref<eng::GameObject>> carsSpecs;
  std::vector<std::string> carNames;
  eng::Ref<eng::Button> rightArrow, leftArrow;
  eng::Ref<eng::Text> carNameTxt;
  eng::Ref<eng::Text> CarCost;
  eng::Ref<eng::Text> TotalScore;
  eng::Ref<eng::GameObject> lockImage;
  eng::Ref<eng::GameObject> buy, select;
  eng::Ref<eng::GameObject> notEnoughCoins;
  eng::Ref<eng::Button> watchAdBtn;
  eng::Ref<eng::GameObject> gameLoading;
  eng::Ref<eng::Slider> loadingSlider;
  eng::Ref<eng::AudioSource> backGroundMusic, sound;
  float musicVol = 1.f, soundVol = 1.f;

  // Kept state.
  int x = 0;
  int cost = 0;
  float screenWidth = 0.f;
  glm::vec3 pressPoint{0.f};
  glm::quat startRot{1.f, 0.f, 0.f, 0.f};
  bool fetchIsCompleted = false;
  bool banner_car_sel = false;
  bool interestial_loading = false;
  bool load = false;

 protected:
  void awake() override;
  void onEnable() override;
  void start() override;
  void fixedUpdate() override;
  void update() override;

 private:
  static bool check(const CarSelection& c, std::string& error);
  void showVehicle(int v, bool on);
  void displayUpdate(int v);
  void applyLook(bool owned);
  void showPriceTag(bool on);
  void showCoins();
  void spinTurntable();

  bool dragging_ = false;  ///< the pointer went down while this garage was open
  std::shared_ptr<eng::SceneLoad> gameplayLoad_;  ///< the gameplay load that select started
};
