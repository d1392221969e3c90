// The synthesized clip catalog: every clip is present, in range, seamless where it loops, and as
// long as documented.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "audio/clip_synth.h"
#include "platform/audio.h"
#include "platform/host/audio_backends.h"
#include "platform/host/log_capture.h"
#include "platform/log.h"
#include "support/temp_dir.h"

namespace {

using eng::AudioClip;

// The 99th percentile of the sample-to-sample steps inside the clip: what "a normal step" is
// for this sound, robust against its few sharpest attacks.
float typicalStep(const std::vector<float>& s) {
  // A clip of n samples has n - 1 steps, so the clip needs at least two samples; with fewer there
  // is no step to pick.
  std::vector<float> steps;
  steps.reserve(s.size());
  for (std::size_t i = 1; i < s.size(); ++i) steps.push_back(std::fabs(s[i] - s[i - 1]));
  // The index rounds down and stays inside a non-empty list: 22050 samples give 22049 steps and k
  // = 21828. nth_element then puts the step of that rank in place without sorting the rest.
  std::size_t k = steps.size() * 99 / 100;
  std::nth_element(steps.begin(), steps.begin() + std::ptrdiff_t(k), steps.end());
  return steps[k];
}

// A loop clicks when the jump from its last sample back to its first is larger than the steps
// the sound makes anyway.
bool seamless(const std::vector<float>& s) {
  float seam = std::fabs(s.front() - s.back());
  // The small allowance covers rounding and a seam that falls on the sound's steepest step, which
  // can lie just above the 99th percentile.
  return seam <= typicalStep(s) + 1e-4f;
}

// Root mean square of `count` samples starting at `from`. The range must lie inside the clip and
// `count` must not be zero, since it divides the sum. The squares add up in double so that long
// windows don't lose small terms.
float rms(const std::vector<float>& s, std::size_t from, std::size_t count) {
  double sum = 0.0;
  for (std::size_t i = from; i < from + count; ++i) sum += double(s[i]) * s[i];
  return float(std::sqrt(sum / double(count)));
}

const std::filesystem::path kAssets = std::filesystem::path(CL_SOURCE_DIR) / "assets";

const std::vector<eng::ClipSpec>& shippedCatalog() {
  // Loaded on the first call and kept for the whole run, so iterators taken from separate calls
  // belong to the same vector. If loading fails, the first caller's test records the error and the
  // catalog is empty, which makes the loops over it run zero times.
  static const std::vector<eng::ClipSpec> catalog = [] {
    std::string error;
    auto c = eng::loadClipCatalog(kAssets, error);
    EXPECT_TRUE(c) << error;
    return c.value_or(std::vector<eng::ClipSpec>{});
  }();
  return catalog;
}

class Catalog : public ::testing::Test {
 protected:
  // Installs the clips once for the whole suite, so its tests share one library and must not
  // change it. The log capture ends with this function, so its lines are copied out for the test
  // that checks them.
  static void SetUpTestSuite() {
    eng::LogCapture log;
    audio_ = new eng::Audio();
    EXPECT_TRUE(eng::installClips(*audio_, kAssets));
    installLog_ = new std::vector<std::string>(log.lines());
  }
  static void TearDownTestSuite() {
    delete audio_;
    delete installLog_;
  }
  // Static because the suite's set-up and tear-down run without a fixture object; both pointers
  // are valid only between those two calls.
  static eng::Audio* audio_;
  static std::vector<std::string>* installLog_;
};
eng::Audio* Catalog::audio_ = nullptr;
std::vector<std::string>* Catalog::installLog_ = nullptr;

TEST_F(Catalog, HoldsEveryNamedClipOnce) {
  const std::string_view named[] = {
      eng::clip_names::kClick,         eng::clip_names::kWin,
      eng::clip_names::kCrash,         eng::clip_names::kCoin,
      eng::clip_names::kHorn,          eng::clip_names::kGearShift,
      eng::clip_names::kEngineLoop,    eng::clip_names::kEngineIdle,
      eng::clip_names::kEngineStart,   eng::clip_names::kSkid,
      eng::clip_names::kWind,          eng::clip_names::kReverseBeep,
      eng::clip_names::kSensorBeep,    eng::clip_names::kBrake,
      eng::clip_names::kBoost,         eng::clip_names::kTurbo,
      eng::clip_names::kMusicMenu,     eng::clip_names::kMusicGarage,
      eng::clip_names::kMusicGameplay, eng::clip_names::kMusicShowcaseA,
      eng::clip_names::kMusicShowcaseB};
  std::set<std::string> catalogNames;
  for (const auto& spec : shippedCatalog()) catalogNames.insert(std::string(spec.name));
  // The set drops repeated names, so a duplicate makes it smaller than the catalog. Together with
  // the next count and the lookups below, this proves that the catalog and the list hold the same
  // names.
  EXPECT_EQ(catalogNames.size(), shippedCatalog().size()) << "a name appears twice";
  EXPECT_EQ(catalogNames.size(), std::size(named));
  for (std::string_view n : named) {
    EXPECT_TRUE(catalogNames.count(std::string(n))) << n;
    AudioClip c = audio_->clip(n);
    ASSERT_TRUE(c) << n;
    EXPECT_EQ(c->name, n);
  }
  EXPECT_EQ(audio_->clipNames().size(), std::size(named));
  // All 21 clips are counted here, the 16 sounds and the 5 music pieces, although the install line
  // reports only the sounds as finished.
  EXPECT_EQ(audio_->waitForClips(), std::size(named));
  // Must stop the test on failure, because the checks below read the first line.
  ASSERT_EQ(installLog_->size(), 1u);
  EXPECT_NE(installLog_->front().find("AUDIO: synthesized 16 clips in "), std::string::npos)
      << installLog_->front();
  EXPECT_NE(installLog_->front().find("; 5 music pieces follow in the background"),
            std::string::npos);
}

TEST_F(Catalog, EveryClipIsAudibleAndInRange) {
  for (const auto& spec : shippedCatalog()) {
    AudioClip c = audio_->clip(spec.name);
    ASSERT_TRUE(c) << spec.name;
    EXPECT_EQ(c->sampleRate, eng::kClipSampleRate) << spec.name;
    // A fiftieth of the rate is 20 ms, or 441 samples at 22050 Hz. The shortest clips in the hash
    // table below, with 1103 and 1985 samples, are well above it.
    ASSERT_GT(c->samples.size(), std::size_t(c->sampleRate / 50)) << spec.name << " under 20 ms";
    float peak = 0.f;
    // Needed besides the peak: a comparison with NaN is false, so std::max keeps the old peak and
    // a NaN sample would pass the range check unseen. One flag also gives one failure per clip
    // instead of one per sample.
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
  for (const auto& spec : shippedCatalog()) {
    const auto& s = audio_->clip(spec.name)->samples;
    if (spec.loops) {
      EXPECT_TRUE(seamless(s)) << spec.name << ": seam jump " << std::fabs(s.front() - s.back())
                               << " against typical step " << typicalStep(s);
    } else {
      // A one-shot has silence before and after it, so a first or last sample far from zero would
      // itself be heard as a click.
      EXPECT_LT(std::fabs(s.front()), 0.02f) << spec.name;
      EXPECT_LT(std::fabs(s.back()), 0.02f) << spec.name;
    }
  }
}

TEST(LoopSeamCheck, FlagsACutThroughAWave) {
  // A 60 Hz tone cut a quarter-cycle short of a whole number of cycles.
  std::vector<float> s(22050 - 92);
  // One cycle is 22050 / 60 = 367.5 samples, so dropping 92 leaves about 59.75 cycles. The last
  // sample lies near -0.7 while the first is 0, a jump of 0.7 against normal steps of at most
  // about 0.012.
  for (std::size_t i = 0; i < s.size(); ++i)
    s[i] = 0.7f * std::sin(2.f * 3.14159265f * 60.f * float(i) / 22050.f);
  EXPECT_FALSE(seamless(s));
  // One full second holds exactly 60 cycles, so the jump back to the start is just one more step
  // of the wave, about 0.012. The loop below rewrites every sample, including those the resize
  // added.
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
    // A twentieth of a second, 1102 samples at 22050 Hz: long enough to average out single noise
    // samples, short enough to show a change close to the join.
    std::size_t window = std::size_t(eng::kClipSampleRate / 20);
    float head = rms(s, 0, window), tail = rms(s, s.size() - window, window),
          middle = rms(s, s.size() / 2, window);
    // Each end may differ from the middle by up to 35 percent, a ratio between 0.65 and 1.35,
    // because noise never has quite the same level in two windows.
    EXPECT_NEAR(head / middle, 1.f, 0.35f) << name;
    EXPECT_NEAR(tail / middle, 1.f, 0.35f) << name;
  }
}

TEST_F(Catalog, MusicPiecesHaveTheirDocumentedLengths) {
  struct Piece {
    std::string_view name;
    double seconds;
  };
  // The fractions keep lengths exact that have no finite decimal form: 32/3 s at 22050 Hz is
  // 235200 samples and 60/7 s is 189000, the counts in the hash table below.
  const Piece pieces[] = {{eng::clip_names::kMusicMenu, 9.6},
                          {eng::clip_names::kMusicGarage, 32.0 / 3.0},
                          {eng::clip_names::kMusicGameplay, 15.0},
                          {eng::clip_names::kMusicShowcaseA, 60.0 / 7.0},
                          {eng::clip_names::kMusicShowcaseB, 16.0}};
  for (const Piece& p : pieces) {
    AudioClip c = audio_->clip(p.name);
    ASSERT_TRUE(c) << p.name;
    // The rendered length may be off by one sample, since a clip holds a whole number of them. The
    // length stated in the catalog entry is not rounded that way, so it is held to 1e-9 below.
    EXPECT_NEAR(c->length(), p.seconds, 1.0 / eng::kClipSampleRate) << p.name;
    const auto spec = std::find_if(shippedCatalog().begin(), shippedCatalog().end(),
                                   [&](const eng::ClipSpec& s) { return s.name == p.name; });
    ASSERT_NE(spec, shippedCatalog().end()) << p.name;
    EXPECT_NEAR(spec->composedSeconds, p.seconds, 1e-9) << p.name;
  }
  // Checks both directions: every music piece states a composed length above zero, and no other
  // sound does.
  for (const eng::ClipSpec& spec : shippedCatalog())
    EXPECT_EQ(spec.composedSeconds > 0, spec.name.starts_with("music_")) << spec.name;
}

// A headless run leaves the music for its first lookup; the library must still list every piece,
// and a looked-up piece must be the one a window would have synthesized in the background.
TEST_F(Catalog, MusicLeftForItsFirstUseIsListedAndTheSame) {
  eng::LogCapture log;
  eng::Audio onDemand;
  eng::installClips(onDemand, kAssets, eng::MusicSynthesis::OnFirstUse);
  // Compared before any lookup, so the names must be listed while the music is still to be made.
  EXPECT_EQ(onDemand.clipNames(), audio_->clipNames());
  for (std::string_view name : {eng::clip_names::kMusicMenu, eng::clip_names::kMusicGameplay}) {
    AudioClip late = onDemand.clip(name), early = audio_->clip(name);
    ASSERT_TRUE(late && early) << name;
    // Exact equality of every sample, not a tolerance: when a piece is made must have no effect on
    // its contents.
    EXPECT_EQ(late->samples, early->samples) << name;
  }
  // Only two of the five pieces were looked up above, so the full count shows that waiting also
  // makes the other three.
  EXPECT_EQ(onDemand.waitForClips(), audio_->clipNames().size()) << "the rest on demand too";
}

// Every sample of every clip as the catalog composed it: its bits through 64-bit FNV-1a. A change
// of recipe, score or synthesis shows here; print the new table only after such a change on
// purpose.
TEST_F(Catalog, EverySampleIsAsComposed) {
  const struct {
    std::string_view name;
    std::size_t samples;
    std::uint64_t hash;
  } expected[] = {
      {"click", 1103, 0x36bb004b4df86bcdull},
      {"win", 41895, 0xfa345b393790593full},
      {"crash", 30870, 0x16d1e98c7df534faull},
      {"coin", 8379, 0x4bd71c1550492bbcull},
      {"horn", 15435, 0x895bc1a94096111cull},
      {"gear_shift", 4410, 0x914900ea5d6c0cf1ull},
      {"engine_loop", 22050, 0xd0e1b46627b87d66ull},
      {"engine_idle", 22050, 0xef1ab82069940b87ull},
      {"engine_start", 35280, 0xc2be84d474f2f82cull},
      {"skid", 22050, 0x54d9708eedbe343full},
      {"wind", 88200, 0x6f0a65026823538bull},
      {"reverse_beep", 22050, 0x374a9bcecb0b55d9ull},
      {"sensor_beep", 1985, 0x66939942f3f5fdb0ull},
      {"brake", 19845, 0xbc0146a87861c5a6ull},
      {"boost", 22050, 0x123265808c1293c5ull},
      {"turbo", 28665, 0xc28b2e0eca2a8994ull},
      {"music_menu", 211680, 0x6ec0f93f51cf9241ull},
      {"music_garage", 235200, 0x35da234aabf6a260ull},
      {"music_gameplay", 330750, 0xe5fc52a4316ce683ull},
      {"music_showcase_a", 189000, 0x711067fabd7c5f1dull},
      {"music_showcase_b", 352800, 0xa8de6d5030f237cdull},
  };
  std::string table;
  for (const auto& spec : shippedCatalog()) {
    const auto& s = audio_->clip(spec.name)->samples;
    // The FNV-1a starting value; the multiplier below is its 64-bit prime. Overflow of the
    // unsigned product wraps, as the hash expects.
    std::uint64_t hash = 14695981039346656037ull;
    for (float v : s) {
      std::uint32_t bits;
      // Copies the bits instead of converting the value, so even a difference in the last bit, or
      // between 0 and -0, changes the hash.
      std::memcpy(&bits, &v, sizeof bits);
      // Takes the four bytes from the lowest up by shifting, so the result does not depend on the
      // machine's byte order.
      for (int b = 0; b < 4; ++b) hash = (hash ^ ((bits >> (8 * b)) & 0xff)) * 1099511628211ull;
    }
    // Each row is written in the form of the table above, ready to replace it after an intended
    // change.
    table += fmt::format("      {{\"{}\", {}, 0x{:016x}ull}},\n", spec.name, s.size(), hash);
    const auto it = std::find_if(std::begin(expected), std::end(expected),
                                 [&](const auto& e) { return e.name == spec.name; });
    // The check for a found entry comes first, so a clip that is not in the table fails here
    // without the end iterator being read.
    EXPECT_TRUE(it != std::end(expected) && it->samples == s.size() && it->hash == hash)
        << spec.name << ": " << s.size() << " samples, hash " << fmt::format("{:016x}", hash);
  }
  // The loop only visits clips in the catalog; this count also catches a table row whose clip is
  // gone.
  EXPECT_EQ(std::size(expected), shippedCatalog().size());
  if (HasFailure()) ADD_FAILURE() << "the table of these clips:\n" << table;
}

// The catalog is data: a recipe or score the synthesis cannot use is refused whole, by file and
// key, and no clip is installed from it.
TEST(ClipCatalogFiles, ARefusedRecipeOrScoreNamesTheFileAndTheKey) {
  // Parses the file anew on each call, so one case's edit cannot carry over into the next.
  const auto shipped = [](const char* file) {
    std::ifstream in(kAssets / "audio" / file);
    return nlohmann::json::parse(in);
  };
  // Each edit breaks one thing in an otherwise good file. Array positions in the messages count
  // from 0, but steps in a bar count from 1: in "1--1--5-8---3---" the '3' has index 12 and is
  // reported as step 13.
  const struct {
    const char* file;
    std::function<void(nlohmann::json&)> edit;
    const char* refusal;  // after the file's path
  } cases[] = {
      {"sounds.json", [](auto& d) { d["click"]["toneHzz"] = 1; }, ": click.toneHzz: unknown key"},
      {"sounds.json", [](auto& d) { d["crash"].erase("partialGain"); },
       ": crash.partialGain: is required"},
      {"sounds.json", [](auto& d) { d["horn"]["synth"] = "trumpet"; },
       ": horn.synth: no synthesis is called \"trumpet\"; they are click, jingle"},
      {"sounds.json", [](auto& d) { d["wind"]["seconds"] = 0; },
       ": wind.seconds: 0 is out of range (above 0 up to 60)"},
      {"sounds.json", [](auto& d) { d["crash"]["partials"][1] = {1187}; },
       ": crash.partials[1]: expected an array of 2 numbers"},
      {"music.json", [](auto& d) { d["music_menu"]["lanes"]["kick"][0] = "x.......x.x...."; },
       ": music_menu.lanes.kick[0]: a bar is 16 steps, got 15"},
      {"music.json", [](auto& d) { d["music_garage"]["lanes"]["bass"][0] = "1--1--5-8---3---"; },
       ": music_garage.lanes.bass[0]: step 13 is '3'; this lane's steps are 158-."},
      {"music.json",
       [](auto& d) {
         // Three notes where the chord needs four.
         d["music_gameplay"]["chords"][2]["voice"] = {59, 62, 67};
       },
       ": music_gameplay.chords[2].voice: expected an array of 4 items, got 3"},
  };
  for (const auto& c : cases) {
    const test::TempDir dir("curbline-clips");
    std::filesystem::create_directories(dir / "audio");
    // Writes both files but edits only the one the case names, so the refusal can come from
    // nothing else.
    for (const char* file : {"sounds.json", "music.json"}) {
      nlohmann::json doc = shipped(file);
      // Wrapped in a string_view to compare the text; comparing two plain char pointers would
      // compare addresses.
      if (std::string_view(file) == c.file) c.edit(doc);
      std::ofstream(dir / "audio" / file) << doc.dump();
    }
    eng::LogCapture log;
    eng::Audio audio;
    EXPECT_FALSE(eng::installClips(audio, dir)) << c.refusal;
    // In the music cases the sounds file is good, yet its clips must not appear either: one bad
    // file refuses the whole catalog.
    EXPECT_TRUE(audio.clipNames().empty()) << c.refusal;
    ASSERT_EQ(log.lines().size(), 1u) << c.refusal;
    // rfind with position 0 matches only at the start of the line, so the expected text may be a
    // prefix. The trumpet case relies on this and gives only the first two of the known synthesis
    // names.
    EXPECT_EQ(log.lines()[0].rfind("AUDIO: " + (dir / "audio" / c.file).string() + c.refusal, 0),
              0u)
        << log.lines()[0];
  }
}

TEST(ClipSynth, SameClipEveryTime) {
  // installClips renders in parallel; any shared state between renders would show up here.
  int checked = 0;
  for (const eng::ClipSpec& spec : shippedCatalog()) {
    // A one-shot, a loop and a music piece stand for the three kinds of clip.
    if (spec.name != "crash" && spec.name != "wind" && spec.name != "music_gameplay") continue;
    AudioClip a = spec.make(), b = spec.make();
    EXPECT_EQ(a->samples, b->samples) << a->name;
    ++checked;
  }
  // Without this count, renaming one of the three clips would skip it silently and the test would
  // still pass.
  EXPECT_EQ(checked, 3);
}

}  // namespace
