/// ParkingSensors: the bumper sensors of the player's car on the driving panel. Each frame it
/// reads the front and rear gaps, lights the bars of each end (one more bar for each zone the gap
/// has closed into, each in its own colour from the scene, the others grey), and beeps for the
/// end the car is heading to (front in drive, rear in reverse, none in park), quicker as that gap
/// closes; beeps are silent while "Sound" is off. The parking-aids setting switches it; its
/// toggle (on the pause panel) calls OnAidsChange. Main thread.
#pragma once

#include <optional>
#include <vector>

#include "platform/audio_source.h"
#include "platform/component.h"
#include "platform/handle.h"
#include "platform/reflect.h"
#include "platform/ui.h"

namespace Managers {
class GameManager;
}

class ParkingSensors : public eng::Component {
 public:
  static void reflect(eng::TypeBuilder<ParkingSensors>& t);

  /// Gap below which bar i lights, farthest zone first; a list of bars may be shorter.
  static constexpr float kBarZones[] = {2.5f, 1.5f, 0.8f, 0.3f};

  /// The toggle's value becomes the player's choice for every level.
  void OnAidsChange();

  /// The last frame's gaps in metres; none while off or with nothing in range.
  std::optional<float> frontGap() const { return front_; }
  std::optional<float> rearGap() const { return rear_; }

  eng::Ref<eng::GameObject> display;                      ///< shown while the aids are on
  std::vector<eng::Ref<eng::Image>> frontBars, rearBars;  ///< farthest zone first
  eng::Ref<eng::AudioSource> beep;                        ///< plays its clip once per beep
  eng::Ref<eng::Toggle> aidsToggle;

 protected:
  void start() override;
  void update() override;

 private:
  bool aidsOn() const;
  void light(std::vector<eng::Ref<eng::Image>>& bars, std::optional<float> gap);

  eng::Ref<Managers::GameManager> gameManager_;
  std::vector<eng::Color> frontLit_, rearLit_;  ///< the bars' scene colours
  float sinceBeep_ = 0.f;
  bool beeping_ = false;
  std::optional<float> front_, rear_;
};
