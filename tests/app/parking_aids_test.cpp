// The parking aids in the shipped gameplay scene, started as the app starts it, in every car: the
// gap the bumper sensors report against a wall, the beat of their beep and its silence with the
// pause panel's Sound switch off, the setting's default on each level and its keeping, and the
// predicted path against the path the car then drives.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <glm/geometric.hpp>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/game_run.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/parking_aids.h"
#include "game/gameplay/parking_guide.h"
#include "game/gameplay/parking_sensors.h"
#include "game/shared/pref_keys.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/host/audio_output.h"
#include "platform/host/engine_host.h"
#include "platform/host/log_capture.h"
#include "platform/object.h"
#include "platform/preferences.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "platform/vehicle.h"

namespace {

namespace keys = game::keys;

// Each garage car's body box as its prefab gives it (half length, half width), in garage order.
struct CarBox {
  const char* name;
  float halfLength, halfWidth;
};
constexpr CarBox kCars[] = {{"hatchback", 1.98f, 0.84f},
                            {"sedan", 2.35f, 0.9f},
                            {"suv", 2.3f, 0.95f},
                            {"pickup", 2.65f, 0.98f},
                            {"sports_car", 2.2f, 0.95f}};

// Counts the sensor beeps that reach the sound device.
class BeepCounter : public eng::AudioOutput {
 public:
  explicit BeepCounter(int* beeps) : beeps_(beeps) {}
  const char* name() const override { return "beep-counter"; }
  eng::VoiceId createVoice() override { return ++last_; }
  void destroyVoice(eng::VoiceId) override {}
  void play(eng::VoiceId, const eng::AudioClip&) override {}
  void playOneShot(eng::VoiceId, const eng::AudioClip& clip, float) override {
    if (clip && clip->name == eng::clip_names::kSensorBeep) ++*beeps_;
  }
  void stop(eng::VoiceId) override {}
  void setVolume(eng::VoiceId, float) override {}
  void setPitch(eng::VoiceId, float) override {}
  void setLoop(eng::VoiceId, bool) override {}
  void setSpatial(eng::VoiceId, bool) override {}
  void setPosition(eng::VoiceId, glm::vec3) override {}
  void setListenerPose(const eng::ListenerPose&) override {}
  void setListenerVolume(float) override {}
  void update() override {}

 private:
  int* beeps_;
  eng::VoiceId last_ = 0;
};

class ParkingAids : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::setLogEcho(false);
    test::resetProcessState();
    dataDir_ =
        std::filesystem::temp_directory_path() / ("curbline-aids-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dataDir_);
  }
  void TearDown() override { forget(); }

  /// The game started on `level` in garage car `car`, on this test's data folder, settled.
  test::GameRun& start(int level, int car = 0) {
    run_.reset();
    test::resetProcessState();
    test::RunOptions o;
    o.level = level;
    o.car = car;
    run_ = std::make_unique<test::GameRun>(dataDir_, o);
    EXPECT_TRUE(run_->loaded());
    run_->frames(30);
    return *run_;
  }
  test::GameRun& run() { return *run_; }
  /// A fresh installation: the run ends and its data folder goes.
  void forget() {
    run_.reset();
    std::filesystem::remove_all(dataDir_);
  }
  vehiclekit::VehicleController& car() {
    auto* gm = run().engine().findObjectOfType<Managers::GameManager>();
    return *gm->car->getComponent<vehiclekit::VehicleController>();
  }
  /// The car creeps in drive: the handbrake, held from now on, stops it where it stands.
  void holdStill() {
    eng::host(run().engine()).input().setAxis("Handbrake", 1.f);
    ASSERT_TRUE(run().until([&] { return car().speedKmh() < 0.01f; }, 3.f));
  }
  ParkingSensors& sensors() { return *run().engine().findObjectOfType<ParkingSensors>(); }
  ParkingGuide& guide() { return *run().engine().findObjectOfType<ParkingGuide>(); }

  /// A wall square across the car's axis, `gap` metres beyond its bumper at `end` as the car's
  /// prefab places that bumper; the earlier wall goes.
  void wallAt(float gap, parking_aids::Bumper end, float halfLength) {
    eng::Scene& scene = run().engine().scene();
    if (eng::GameObject* old = wall_.get()) scene.destroy(old);
    const eng::Transform& t = car().transform();
    const float side = end == parking_aids::Bumper::Front ? 1.f : -1.f;
    constexpr float kThick = 0.2f;
    const glm::vec3 at =
        t.position() + glm::normalize(t.forward()) * side * (halfLength + gap + kThick / 2);
    const std::string entry = R"({"name": "TestWall", "position": [)" + std::to_string(at.x) + "," +
                              std::to_string(at.y) + "," + std::to_string(at.z) +
                              R"(], "rotation": [0, )" + std::to_string(t.eulerAngles().y) +
                              R"(, 0], "components": [{"type": "BoxCollider", "fields": {"size": )"
                              R"([4, 2, 0.2]}}]})";
    wall_ = scene.instantiate(entry);
    ASSERT_NE(wall_.get(), nullptr);
    run().frames(2);
  }
  /// Counts the beeps that reach the device from now on.
  void countBeeps() {
    eng::host(run().engine()).setAudioOutput(std::make_unique<BeepCounter>(&beeps_));
  }
  /// Frames from one beep to the next over `frames` frames, or nothing for fewer than 3 beeps.
  std::optional<float> beepEvery(int frames) {
    std::vector<int> at;
    for (int i = 0; i < frames; ++i) {
      const int before = beeps_;
      run().frames();
      if (beeps_ > before) at.push_back(i);
    }
    if (at.size() < 3) return std::nullopt;
    return float(at.back() - at.front()) / float(at.size() - 1);
  }
  bool aidsShown() { return run().shown("Canvas/Driving/Sensors/Bars"); }
  void pressOnPausePanel(const std::string& control) {
    ASSERT_TRUE(run().press("Canvas/Driving/Pause"));
    ASSERT_TRUE(run().press("Canvas/Pause/Box/" + control));
    ASSERT_TRUE(run().press("Canvas/Pause/Box/Resume"));
    run().frames();
  }

  std::filesystem::path dataDir_;
  std::unique_ptr<test::GameRun> run_;
  eng::Ref<eng::GameObject> wall_;
  int beeps_ = 0;
};

TEST_F(ParkingAids, SensorsReportTheGapToAWallAtEachBumperOfEveryCar) {
  const float gaps[] = {0.2f, 0.6f, 1.2f, 2.0f};
  for (int c = 0; c < 5; ++c) {
    start(0, c);
    holdStill();
    for (auto end : {parking_aids::Bumper::Front, parking_aids::Bumper::Rear}) {
      const char* which = end == parking_aids::Bumper::Front ? "front" : "rear";
      for (float gap : gaps) {
        wallAt(gap, end, kCars[c].halfLength);
        const auto seen =
            end == parking_aids::Bumper::Front ? sensors().frontGap() : sensors().rearGap();
        ASSERT_TRUE(seen.has_value()) << kCars[c].name << " " << which << " at " << gap;
        EXPECT_NEAR(*seen, gap, 0.02f) << kCars[c].name << " " << which;
      }
    }
    wallAt(parking_aids::kRange + 0.5f, parking_aids::Bumper::Front, kCars[c].halfLength);
    EXPECT_FALSE(sensors().frontGap().has_value()) << kCars[c].name << ": a wall out of range";
  }
}

TEST_F(ParkingAids, BeepQuickensAsTheGapClosesAndIsSilentWithSoundOff) {
  start(0);
  holdStill();
  countBeeps();
  const float half = kCars[0].halfLength;
  wallAt(2.0f, parking_aids::Bumper::Front, half);
  beeps_ = 0;
  run().frames(120);
  EXPECT_EQ(beeps_, 0) << "no beep beyond the beeping zone";

  float last = std::numeric_limits<float>::infinity();
  for (float gap : {1.4f, 0.9f, 0.5f, 0.2f}) {
    wallAt(gap, parking_aids::Bumper::Front, half);
    const std::optional<float> every = beepEvery(180);
    ASSERT_TRUE(every.has_value()) << "no steady beep at " << gap << " m";
    EXPECT_LT(*every, last) << "the beep is no quicker at " << gap << " m";
    last = *every;
  }
  EXPECT_NEAR(last / 60.f, parking_aids::kBeepFastest, 1.f / 60.f) << "back to back when close";

  // The rear beeps in reverse, the front no longer.
  car().setSemiAutomatic(true);
  car().startGearChange(-1);
  ASSERT_TRUE(run().until([&] { return !car().changingGear(); }, 3.f));
  beeps_ = 0;
  run().frames(120);
  EXPECT_EQ(beeps_, 0) << "reversing away from a wall ahead";
  wallAt(0.5f, parking_aids::Bumper::Rear, half);
  EXPECT_TRUE(beepEvery(120).has_value()) << "a wall close behind in reverse";

  for (bool soundOn : {false, true}) {  // the switch pressed twice
    pressOnPausePanel("Sound");
    ASSERT_EQ(run().prefs().getFloat(keys::kSound) == 1.f, soundOn);
    beeps_ = 0;
    run().frames(120);
    if (soundOn)
      EXPECT_GT(beeps_, 0) << "Sound back on";
    else
      EXPECT_EQ(beeps_, 0) << "Sound off";
  }
}

TEST_F(ParkingAids, OnByDefaultOnTheFirstThreeLevelsAndTheChoiceIsKept) {
  for (int level : {0, 1, 2, 3, 7, 14}) {
    forget();
    start(level);
    const bool expected = level < 3;
    EXPECT_EQ(aidsShown(), expected) << "level " << level;
    const auto* toggle = run().find("Canvas/Pause/Box/Aids")->getComponent<eng::Toggle>();
    EXPECT_EQ(toggle->isOn(), expected) << "level " << level << "'s switch";
  }

  forget();
  start(5);
  ASSERT_FALSE(aidsShown());
  pressOnPausePanel("Aids");
  EXPECT_TRUE(aidsShown()) << "switched on at level 5";
  for (int level : {1, 12}) {
    start(level);
    EXPECT_TRUE(aidsShown()) << "the choice holds on level " << level;
  }
  pressOnPausePanel("Aids");
  EXPECT_FALSE(aidsShown()) << "switched off again";
  run_.reset();
  EXPECT_EQ(eng::PreferencesStore::open(dataDir_)->getInt(keys::kParkingAids), 2)
      << "stored as chosen";
  start(0);
  EXPECT_FALSE(aidsShown()) << "the choice holds over the first level's default";
  EXPECT_FALSE(guide().showing());
}

// The guide lies on the ground for any view from above, and only there: the shipped top view
// shows it, the chase view and the inside view do not, nor the top view with the aids off.
TEST_F(ParkingAids, TheGuideShowsInTheTopViewWhileTheAidsAreOn) {
  start(0);
  const auto shown = [&] { return guide().showing() && run().shown("ParkingGuide/Path"); };
  EXPECT_FALSE(shown()) << "chase view";
  std::vector<bool> seen;
  for (int press = 0; press < 4; ++press) {  // inside, top, orbit, chase again
    ASSERT_TRUE(run().press("Canvas/Driving/ViewButtons/Switch"));
    run().frames(60);
    seen.push_back(shown());
    EXPECT_EQ(run().shown("ParkingGuide/Bays"), seen.back()) << "the bay's outline with the path";
  }
  EXPECT_EQ(seen, (std::vector<bool>{false, true, false, false}));

  for (int press = 0; press < 2; ++press)
    ASSERT_TRUE(run().press("Canvas/Driving/ViewButtons/Switch"));
  run().frames(60);
  ASSERT_TRUE(shown()) << "the top view again";
  pressOnPausePanel("Aids");
  EXPECT_FALSE(shown()) << "the aids switched off";
  EXPECT_FALSE(run().shown("ParkingGuide/Bays"));
}

// Driven slowly at a fixed steering, the leading bumper's corners stay on the tracks the guide
// predicted from where the car stood.
TEST_F(ParkingAids, PredictedPathIsWhereTheCarDrivesForEveryCar) {
  struct Case {
    float steer;
    int gear;  // 0 drive, -1 reverse
  };
  const Case cases[] = {{1.f, 0}, {-0.5f, 0}, {0.8f, -1}, {-1.f, -1}};
  // The model rolls the rear axle without slip. The physics' tyres do slip: the hatchback and the
  // sedan turn about a tenth tighter than the geometry, the SUV within 1 %, and the corners end up
  // to 0.38 m off over 2.5 m at full lock (the long cars most). A steering sign fault is 2.4 m off.
  constexpr float kMetres = 2.5f, kTolerance = 0.4f;
  for (int c = 0; c < 5; ++c) {
    start(0, c);
    vehiclekit::VehicleController& v = car();
    const glm::vec3 home = v.transform().position();
    const glm::quat heading = v.transform().rotation();
    for (const Case& k : cases) {
      const std::string what = std::string(kCars[c].name) + " steer " + std::to_string(k.steer) +
                               (k.gear < 0 ? " reverse" : " drive");
      // The car takes its steering in 127 steps a side.
      const float taken = std::round(k.steer * 127.f) / 127.f;
      v.teleport(home, heading);
      v.setSemiAutomatic(true);
      v.startGearChange(k.gear);
      v.setInput(0.f, 1.f, 0.f, k.steer);
      ASSERT_TRUE(run().until(
          [&] {
            v.setInput(0.f, 1.f, 0.f, k.steer);  // held as a player holds it
            return std::fabs(v.steerAngleDeg() - taken * v.steerLockDeg(0.f)) < 0.05f &&
                   !v.changingGear() && v.speedKmh() < 0.1f;
          },
          3.f))
          << what << ": the wheels stand at " << v.steerAngleDeg() << " degrees";
      const parking_aids::Tracks tracks = parking_aids::predictTracks(v, 3.f, 61);
      const float side = k.gear < 0 ? -1.f : 1.f;
      const glm::vec3 corner{-kCars[c].halfWidth, 0.f, side * kCars[c].halfLength};
      const auto flat = [](glm::vec3 p) { return glm::vec2(p.x, p.z); };
      // The track lies on the ground and the corner is taken at the car's origin height, so a
      // body leaning on its springs parts them by a centimetre or two.
      ASSERT_LT(glm::distance(flat(v.transform().transformPoint(corner)), flat(tracks.left[0])),
                0.05f)
          << what << ": the track starts at the bumper's left corner";

      float travelled = 0.f, worst = 0.f;
      glm::vec2 was = flat(v.transform().transformPoint(corner));
      for (int i = 0; i < 60 * 20 && travelled < kMetres; ++i) {
        const float speed = std::fabs(v.forwardSpeed());
        // Off the pedals the automatic creeps at walking pace, as a player parks.
        v.setInput(0.f, speed > 1.8f ? 0.4f : 0.f, 0.f, k.steer);
        run().frames();
        const glm::vec2 at = flat(v.transform().transformPoint(corner));
        travelled += glm::distance(at, was);
        was = at;
        float nearest = std::numeric_limits<float>::infinity();
        for (std::size_t j = 0; j + 1 < tracks.left.size(); ++j) {
          const glm::vec2 a = flat(tracks.left[j]), b = flat(tracks.left[j + 1]);
          const float u = std::clamp(glm::dot(at - a, b - a) / glm::dot(b - a, b - a), 0.f, 1.f);
          nearest = std::min(nearest, glm::distance(at, a + u * (b - a)));
        }
        worst = std::max(worst, nearest);
      }
      EXPECT_GE(travelled, kMetres) << what << ": the car did not get going";
      EXPECT_LT(worst, kTolerance) << what;
    }
  }
}

}  // namespace
