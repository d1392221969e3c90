// The synthesized clip catalog: every clip is present, in range, seamless where it loops, and as
// long as documented.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "audio/clip_synth.h"
#include "platform/audio.h"
#include "platform/host/audio_backends.h"
#include "platform/host/log_capture.h"
#include "platform/log.h"

namespace {

using eng::AudioClip;

// The 99th percentile of the sample-to-sample steps inside the clip: what "a normal step" is
// for this sound, robust against its few sharpest attacks.
float typicalStep(const std::vector<float>& s) {
  std::vector<float> steps;
  steps.reserve(s.size());
  for (std::size_t i = 1; i < s.size(); ++i) steps.push_back(std::fabs(s[i] - s[i - 1]));
  std::size_t k = steps.size() * 99 / 100;
  std::nth_element(steps.begin(), steps.begin() + std::ptrdiff_t(k), steps.end());
  return steps[k];
}

// A loop clicks when the jump from its last sample back to its first is larger than the steps
// the sound makes anyway.
bool seamless(const std::vector<float>& s) {
  float seam = std::fabs(s.front() - s.back());
  return seam <= typicalStep(s) + 1e-4f;
}

float rms(const std::vector<float>& s, std::size_t from, std::size_t count) {
  double sum = 0.0;
  for (std::size_t i = from; i < from + count; ++i) sum += double(s[i]) * s[i];
  return float(std::sqrt(sum / double(count)));
}

class Catalog : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    eng::LogCapture log;
    audio_ = new eng::Audio();
    eng::installClips(*audio_);
    installLog_ = new std::vector<std::string>(log.lines());
  }
  static void TearDownTestSuite() {
    delete audio_;
    delete installLog_;
  }
  static eng::Audio* audio_;
  static std::vector<std::string>* installLog_;
};
eng::Audio* Catalog::audio_ = nullptr;
std::vector<std::string>* Catalog::installLog_ = nullptr;

TEST_F(Catalog, HoldsEveryNamedClipOnce) {
  const std::string_view named[] = {
      eng::clip_names::kClick,          eng::clip_names::kWin,
      eng::clip_names::kCrash,          eng::clip_names::kCoin,
      eng::clip_names::kHorn,           eng::clip_names::kGearShift,
      eng::clip_names::kEngineLoop,     eng::clip_names::kEngineIdle,
      eng::clip_names::kEngineStart,    eng::clip_names::kSkid,
      eng::clip_names::kWind,           eng::clip_names::kReverseBeep,
      eng::clip_names::kBrake,          eng::clip_names::kBoost,
      eng::clip_names::kTurbo,          eng::clip_names::kMusicMenu,
      eng::clip_names::kMusicGarage,    eng::clip_names::kMusicGameplay,
      eng::clip_names::kMusicShowcaseA, eng::clip_names::kMusicShowcaseB};
  std::set<std::string> catalogNames;
  for (const auto& spec : eng::clipCatalog()) catalogNames.insert(std::string(spec.name));
  EXPECT_EQ(catalogNames.size(), eng::clipCatalog().size()) << "a name appears twice";
  EXPECT_EQ(catalogNames.size(), std::size(named));
  for (std::string_view n : named) {
    EXPECT_TRUE(catalogNames.count(std::string(n))) << n;
    AudioClip c = audio_->clip(n);
    ASSERT_TRUE(c) << n;
    EXPECT_EQ(c->name, n);
  }
  EXPECT_EQ(audio_->clipNames().size(), std::size(named));
  EXPECT_EQ(audio_->waitForClips(), std::size(named));
  ASSERT_EQ(installLog_->size(), 1u);
  EXPECT_NE(installLog_->front().find("AUDIO: synthesized 15 clips in "), std::string::npos)
      << installLog_->front();
  EXPECT_NE(installLog_->front().find("; 5 music pieces follow in the background"),
            std::string::npos);
}

TEST_F(Catalog, EveryClipIsAudibleAndInRange) {
  for (const auto& spec : eng::clipCatalog()) {
    AudioClip c = audio_->clip(spec.name);
    ASSERT_TRUE(c) << spec.name;
    EXPECT_EQ(c->sampleRate, eng::kClipSampleRate) << spec.name;
    ASSERT_GT(c->samples.size(), std::size_t(c->sampleRate / 50)) << spec.name << " under 20 ms";
    float peak = 0.f;
    bool finite = true;
    for (float v : c->samples) {
      finite = finite && std::isfinite(v);
      peak = std::max(peak, std::fabs(v));
    }
    EXPECT_TRUE(finite) << spec.name;
    EXPECT_LE(peak, 1.f) << spec.name;
    EXPECT_GT(peak, 0.3f) << spec.name << " is nearly silent";
  }
}

TEST_F(Catalog, LoopsJoinWithoutAClickAndOneShotsEndAtRest) {
  for (const auto& spec : eng::clipCatalog()) {
    const auto& s = audio_->clip(spec.name)->samples;
    if (spec.loops) {
      EXPECT_TRUE(seamless(s)) << spec.name << ": seam jump " << std::fabs(s.front() - s.back())
                               << " against typical step " << typicalStep(s);
    } else {
      EXPECT_LT(std::fabs(s.front()), 0.02f) << spec.name;
      EXPECT_LT(std::fabs(s.back()), 0.02f) << spec.name;
    }
  }
}

TEST(LoopSeamCheck, FlagsACutThroughAWave) {
  // A 60 Hz tone cut a quarter-cycle short of a whole number of cycles.
  std::vector<float> s(22050 - 92);
  for (std::size_t i = 0; i < s.size(); ++i)
    s[i] = 0.7f * std::sin(2.f * 3.14159265f * 60.f * float(i) / 22050.f);
  EXPECT_FALSE(seamless(s));
  s.resize(22050);
  for (std::size_t i = 0; i < s.size(); ++i)
    s[i] = 0.7f * std::sin(2.f * 3.14159265f * 60.f * float(i) / 22050.f);
  EXPECT_TRUE(seamless(s));
}

TEST_F(Catalog, SteadyLoopsKeepTheirLevelAcrossTheSeam) {
  // A badly folded noise loop dips or swells where its ends were joined.
  for (std::string_view name : {eng::clip_names::kEngineLoop, eng::clip_names::kEngineIdle,
                                eng::clip_names::kSkid, eng::clip_names::kWind}) {
    const auto& s = audio_->clip(name)->samples;
    std::size_t window = std::size_t(eng::kClipSampleRate / 20);
    float head = rms(s, 0, window), tail = rms(s, s.size() - window, window),
          middle = rms(s, s.size() / 2, window);
    EXPECT_NEAR(head / middle, 1.f, 0.35f) << name;
    EXPECT_NEAR(tail / middle, 1.f, 0.35f) << name;
  }
}

TEST_F(Catalog, MusicPiecesHaveTheirDocumentedLengths) {
  struct Piece {
    std::string_view name;
    double seconds;
  };
  const Piece pieces[] = {{eng::clip_names::kMusicMenu, 9.6},
                          {eng::clip_names::kMusicGarage, 32.0 / 3.0},
                          {eng::clip_names::kMusicGameplay, 15.0},
                          {eng::clip_names::kMusicShowcaseA, 60.0 / 7.0},
                          {eng::clip_names::kMusicShowcaseB, 16.0}};
  for (const Piece& p : pieces) {
    AudioClip c = audio_->clip(p.name);
    ASSERT_TRUE(c) << p.name;
    EXPECT_NEAR(c->length(), p.seconds, 1.0 / eng::kClipSampleRate) << p.name;
    EXPECT_NEAR(eng::synth::musicLength(p.name), p.seconds, 1e-9) << p.name;
  }
  EXPECT_EQ(eng::synth::musicLength("click"), 0.0);
}

// A headless run leaves the music for its first lookup; the library must still list every piece,
// and a looked-up piece must be the one a window would have synthesized in the background.
TEST_F(Catalog, MusicLeftForItsFirstUseIsListedAndTheSame) {
  eng::LogCapture log;
  eng::Audio onDemand;
  eng::installClips(onDemand, eng::MusicSynthesis::OnFirstUse);
  EXPECT_EQ(onDemand.clipNames(), audio_->clipNames());
  for (std::string_view name : {eng::clip_names::kMusicMenu, eng::clip_names::kMusicGameplay}) {
    AudioClip late = onDemand.clip(name), early = audio_->clip(name);
    ASSERT_TRUE(late && early) << name;
    EXPECT_EQ(late->samples, early->samples) << name;
  }
  EXPECT_EQ(onDemand.waitForClips(), audio_->clipNames().size()) << "the rest on demand too";
}

TEST(ClipSynth, SameClipEveryTime) {
  // installClips renders in parallel; any shared state between renders would show up here.
  for (auto make : {eng::synth::crash, eng::synth::wind, eng::synth::musicGameplay}) {
    AudioClip a = make(), b = make();
    EXPECT_EQ(a->samples, b->samples) << a->name;
  }
}

}  // namespace
