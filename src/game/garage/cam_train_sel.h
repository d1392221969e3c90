/// CamTrainSel, the showcase scene's controller: the camera glides between six display vehicles; a
/// tag and three bars describe the selected one, buy unlocks it (free), choose stores it and its
/// speed and loads the ride (a load that fails closes the loading overlay). Bystanders animate, the
/// music is random. Main thread only.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio_clip.h"
#include "platform/audio_source.h"
#include "platform/component.h"
#include "platform/reflect.h"
#include "platform/scene_manager.h"
#include "platform/ui.h"

class CamTrainSel : public eng::Component {
 public:
  static constexpr int kVehicleCount = 6;
  /// How many clips of bgMusicArray the random pick chooses from.
  static constexpr int kMusicChoices = 5;
  /// The stored speed is the speed bar times this.
  static constexpr float kSpeedScale = 30.f;

  struct Figures {
    const char* tag;  ///< starts with one space, as the tag text shows it
    float power, capacity, speed;
  };
  static constexpr std::array<Figures, kVehicleCount> kFigures = {
      {{" M-345", 0.67f, 0.30f, 0.73f},
       {" M-330", 0.70f, 0.36f, 0.76f},
       {" N-120", 0.73f, 0.40f, 0.80f},
       {" K-160", 0.76f, 0.43f, 0.83f},
       {" P-047", 0.80f, 0.46f, 0.86f},
       {" T-786", 0.83f, 0.50f, 0.90f}}};
  /// The animation state of each bystander of mainPeople, by entry.
  static constexpr std::array<const char*, 14> kBystanderStates = {
      "Yelling",        "TalkinginPhone", "Idle2",   "TalkinginPhone", "Yelling",
      "TalkinginPhone", "Idle2",          "Yelling", "Yelling",        "TalkinginPhone",
      "Yelling",        "TalkinginPhone", "Idle2",   "TalkinginPhone"};

  CamTrainSel() = default;
  static void reflect(eng::TypeBuilder<CamTrainSel>& t);

  void RightClick();
  void LeftClick();
  void BuyButton();
  void ChooseBtn();
  void BackFromTrainSel();
  void WatchVideoFreeCoins();

  /// The load that choose or back started; null before either.
  const std::shared_ptr<eng::SceneLoad>& sceneLoad() const { return load_; }

  // Editor fields.
  std::vector<eng::Ref<eng::GameObject>> camPositions;
  eng::Ref<eng::GameObject> cam;
  float camLerpSpeed = 2.f;
  int activeObjectIndex = 0;
  eng::Ref<eng::Text> trainTag;
  eng::Ref<eng::Slider> power, capacity, speed;
  eng::Ref<eng::GameObject> lockImage, buyBtn, chooseBtn;
  eng::Ref<eng::Text> coinsText;
  eng::Ref<eng::GameObject> gameLoading;
  eng::Ref<eng::Slider> loadingSlider;
  std::vector<eng::Ref<eng::GameObject>> mainPeople;
  eng::Ref<eng::AudioSource> bgMusic, btnSound;
  std::vector<eng::AudioClip> bgMusicArray;

  // Kept state.
  eng::Ref<eng::GameObject> setCamPos;

 protected:
  void onEnable() override;
  void start() override;
  void update() override;
  void fixedUpdate() override;

 private:
  static bool check(const CamTrainSel& c, std::string& error);
  void showVehicle(int index);
  void showLock(bool locked);
  void playClick();

  std::shared_ptr<eng::SceneLoad> load_;
};
