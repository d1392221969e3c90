/// ShowcaseRide, the ride scene's controller: switches on the chosen display vehicle and drives it
/// round the RailTrack ring of its own object at the stored speed, the camera watching it; back
/// leads to the main menu. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/audio_source.h"
#include "platform/component.h"
#include "platform/reflect.h"
#include "platform/ui.h"

class ShowcaseRide : public eng::Component {
 public:
  /// Speeds above this (a store edited by hand) are not believed.
  static constexpr float kMaxSpeedKmh = 300.f;

  ShowcaseRide() = default;
  static void reflect(eng::TypeBuilder<ShowcaseRide>& t);

  void BackToMenu();

  /// The vehicle riding, 0 to 5: "TrainChosen", or 0 when it holds no vehicle.
  int chosen() const { return chosen_; }
  /// The speed ridden: "TrainSpeed" read as km/h, or the chosen vehicle's own speed when the
  /// stored one is not a believable speed (never stored, negative, huge).
  float speedKmh() const { return speedKmh_; }

  // Editor fields. The ride turns its own object about the centre of its ring; the vehicles are
  // its children.
  std::vector<eng::Ref<eng::GameObject>> vehicles;
  eng::Ref<eng::GameObject> viewCamera;
  eng::Ref<eng::Text> tagText, speedText;
  eng::Ref<eng::AudioSource> sound;

 protected:
  void awake() override;
  void start() override;
  void update() override;
  void lateUpdate() override;

 private:
  static bool check(const ShowcaseRide& r, std::string& error);

  int chosen_ = 0;
  float speedKmh_ = 0.f;
  float radius_ = 0.f;  ///< of the ring ridden; 0: no ring, the ride stands still
};
