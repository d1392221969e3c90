// The audio model against a recording backend: what reaches the output and when, the rules for
// disabled sources, volumes and pitches, listener pose, and isPlaying kept from the game clock
// with a null output or none at all.
#include <gtest/gtest.h>

#include <functional>
#include <glm/geometric.hpp>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/audio_source.h"
#include "platform/host/audio_backends.h"
#include "platform/host/audio_output.h"
#include "support/harness.h"

namespace {

using eng::AudioClip;
using eng::AudioSource;
using eng::VoiceId;

// Keeps what each voice was last told, so a test can read the state a listener would hear.
class RecordingOutput : public eng::AudioOutput {
 public:
  // Volume and pitch start at -1, which lies outside their clamped ranges, so a setting that was
  // never sent cannot be mistaken for a real 0.
  struct Voice {
    float volume = -1.f, pitch = -1.f;
    bool loop = false, spatial = false;
    glm::vec3 position{0.f};
    std::string clip;  ///< main sound, empty after stop
    int plays = 0;
    std::vector<std::pair<std::string, float>> oneShots;
    int stops = 0;
    bool alive = true;
  };
  // Destroyed voices stay in the map with alive set to false, so a test can still inspect them.
  // Map references survive later insertions, so a Voice& held by a test keeps showing new changes.
  std::map<VoiceId, Voice> voices;
  float listenerVolume = -1.f;
  eng::ListenerPose pose;
  int updates = 0;
  std::function<void(RecordingOutput&)> onDestroy;  ///< sees the final state

  // Runs before the members are destroyed, so the callback can still read the voices.
  ~RecordingOutput() override {
    if (onDestroy) onDestroy(*this);
  }
  int liveVoices() const {
    int n = 0;
    for (auto& [id, v] : voices) n += v.alive;
    return n;
  }
  const char* name() const override { return "recording"; }
  // Ids count up from 1 and are not reused, so a new voice never overwrites the record of a
  // destroyed one.
  VoiceId createVoice() override {
    voices[++last_] = Voice{};
    return last_;
  }
  void destroyVoice(VoiceId v) override { at(v).alive = false; }
  // Counts every call, so a restart of the same clip on the same voice shows as a second play.
  void play(VoiceId v, const AudioClip& c) override {
    at(v).clip = c->name;
    at(v).plays++;
  }
  // Kept apart from the main clip, which a one-shot must not replace. The scale is stored as
  // received, so tests can see whether it was already clamped.
  void playOneShot(VoiceId v, const AudioClip& c, float scale) override {
    at(v).oneShots.emplace_back(c->name, scale);
  }
  // Clears only the main clip. The one-shot list is a history of what was started and stays.
  void stop(VoiceId v) override {
    at(v).clip.clear();
    at(v).stops++;
  }
  void setVolume(VoiceId v, float x) override { at(v).volume = x; }
  void setPitch(VoiceId v, float x) override { at(v).pitch = x; }
  void setLoop(VoiceId v, bool x) override { at(v).loop = x; }
  void setSpatial(VoiceId v, bool x) override { at(v).spatial = x; }
  void setPosition(VoiceId v, glm::vec3 p) override { at(v).position = p; }
  void setListenerPose(const eng::ListenerPose& p) override { pose = p; }
  void setListenerVolume(float x) override { listenerVolume = x; }
  void update() override { ++updates; }

  /// The only live voice; fails the test when there is not exactly one.
  Voice& only() {
    Voice* found = nullptr;
    int live = 0;
    for (auto& [id, v] : voices)
      if (v.alive) found = &v, ++live;
    EXPECT_EQ(live, 1);
    // EXPECT_EQ does not end the test, so callers still need a valid reference when no voice is
    // live.
    static Voice none;
    return found ? *found : none;
  }

 private:
  // Every call on a voice passes through here, so using one after destroyVoice(), or one never
  // created, fails the test.
  Voice& at(VoiceId v) {
    EXPECT_TRUE(voices.count(v) && voices[v].alive) << "call on voice " << v << " that is not live";
    return voices[v];
  }
  VoiceId last_ = 0;
};

// At 1000 samples a second the length in seconds maps directly to samples: 0.5 s gives 500 of
// them. The clock tests depend on these lengths.
AudioClip tone(const char* name, float seconds) {
  auto c = std::make_shared<eng::AudioClipData>();
  c->name = name;
  c->sampleRate = 1000;
  c->samples.assign(std::size_t(seconds * 1000.f), 0.5f);
  return c;
}

// Runs as the harness's setup step. The lookup avoids registering the audio components a second
// time when they are already there.
void addTestClips(eng::Engine& e) {
  if (!e.registry().find("AudioSource")) eng::registerAudioComponents(e.registry());
  e.audio().addClip(tone("half", 0.5f));
  e.audio().addClip(tone("second", 1.0f));
}

// A harness whose host plays into a RecordingOutput. The host owns the output and rec only borrows
// it, so rec must not be used after a test installs another output.
struct Fixture {
  Fixture() : h(options()) {
    auto out = std::make_unique<RecordingOutput>();
    // Taken before the move, which leaves out empty.
    rec = out.get();
    h.host().setAudioOutput(std::move(out));
  }
  // Static because it is called to build h, before the fixture is complete. Tests that create
  // their own harness use it as well.
  static test::HarnessOptions options() {
    test::HarnessOptions o;
    o.setup = addTestClips;
    return o;
  }
  // Creates a source that stays silent until told to play. Turning playOnAwake off leaves the
  // test's own play() as the only start.
  AudioSource* source(const char* clipName, eng::GameObject* parent = nullptr) {
    eng::GameObject* o = h.scene().createObject("Speaker", parent);
    auto* s = o->addComponent<AudioSource>();
    s->setPlayOnAwake(false);
    s->setClip(h.engine().audio().clip(clipName));
    return s;
  }
  test::Harness h;
  RecordingOutput* rec;
};

TEST(AudioSource, PlayHandsTheClipAndItsSettingsToTheOutput) {
  Fixture f;
  AudioSource* s = f.source("half");
  s->setVolume(0.4f);
  s->setPitch(1.5f);
  s->setLoop(true);
  s->play();
  auto& v = f.rec->only();
  EXPECT_EQ(v.clip, "half");
  EXPECT_FLOAT_EQ(v.volume, 0.4f);
  EXPECT_FLOAT_EQ(v.pitch, 1.5f);
  EXPECT_TRUE(v.loop);
  EXPECT_TRUE(s->isPlaying());
  // only() also checks that the restart did not create a second live voice.
  s->play();  // from the start again, on the same voice
  EXPECT_EQ(f.rec->only().plays, 2);
}

TEST(AudioSource, VolumePitchAndLoopChangesReachAPlayingVoiceAtOnce) {
  Fixture f;
  AudioSource* s = f.source("second");
  s->play();
  f.h.step();
  s->setVolume(0.25f);
  s->setPitch(0.5f);
  s->setLoop(true);
  // The reference stays valid for the rest of the test, so the clamped values set further down are
  // read through it without another frame: 3 arrives as 1 and -2 as 0.
  auto& v = f.rec->only();
  EXPECT_FLOAT_EQ(v.volume, 0.25f);
  EXPECT_FLOAT_EQ(v.pitch, 0.5f);
  EXPECT_TRUE(v.loop);
  s->setVolume(3.f);
  s->setPitch(-2.f);
  EXPECT_FLOAT_EQ(v.volume, 1.f) << "volume is clamped to 0..1";
  EXPECT_FLOAT_EQ(v.pitch, 0.f) << "pitch is clamped to 0..max";
}

// One way to silence a source. The lambdas in the table capture nothing, so they convert to a
// plain function pointer.
struct SilentCase {
  const char* name;
  void (*silence)(AudioSource&);
};

class DisabledSource : public ::testing::TestWithParam<SilentCase> {};

TEST_P(DisabledSource, NeitherStartsNorPlaysOneShots) {
  Fixture f;
  // Every case gets a parent, because the ParentInactive case switches it off and leaves the
  // source's own object active.
  eng::GameObject* parent = f.h.scene().createObject("Rig");
  AudioSource* s = f.source("half", parent);
  GetParam().silence(*s);
  s->play();
  s->playOneShot(f.h.engine().audio().clip("second"));
  EXPECT_FALSE(s->isPlaying());
  // Checks whatever voices exist instead of calling only(), so the test holds whether or not a
  // silenced source owns a voice.
  for (auto& [id, v] : f.rec->voices) {
    EXPECT_EQ(v.plays, 0);
    EXPECT_TRUE(v.oneShots.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, DisabledSource,
    ::testing::Values(SilentCase{"ComponentDisabled", [](AudioSource& s) { s.setEnabled(false); }},
                      SilentCase{"ObjectInactive",
                                 [](AudioSource& s) { s.gameObject().setActive(false); }},
                      SilentCase{"ParentInactive",
                                 [](AudioSource& s) { s.transform().parent()->setActive(false); }}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(AudioSource, DisablingAPlayingSourceStopsIt) {
  Fixture f;
  AudioSource* s = f.source("second");
  s->setLoop(true);
  s->play();
  // One-shots count towards isPlaying(), so the false below requires both the looping clip and
  // this sound to have ended.
  s->playOneShot(f.h.engine().audio().clip("half"));
  s->setEnabled(false);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(f.rec->only().clip, "");
  EXPECT_GE(f.rec->only().stops, 1);
}

TEST(AudioSource, PlayOnAwakeStartsWhenEnabledAndAgainOnReEnable) {
  test::Harness h(Fixture::options());
  auto out = std::make_unique<RecordingOutput>();
  RecordingOutput* rec = out.get();
  h.host().setAudioOutput(std::move(out));
  ASSERT_TRUE(h.loadJson("Sounds", R"({"objects": [
    {"name": "Music", "components": [{"type": "AudioSource", "fields":
      {"clip": "second", "volume": 0.5, "pitch": 1.25, "loop": true, "playOnAwake": true,
       "spatial": false}}]},
    {"name": "Quiet", "components": [{"type": "AudioSource", "fields":
      {"clip": "half", "playOnAwake": false}}]}]})"));
  auto* music = h.component<AudioSource>("Music");
  auto* quiet = h.component<AudioSource>("Quiet");
  ASSERT_TRUE(music && quiet);
  EXPECT_TRUE(music->isPlaying());
  EXPECT_FALSE(quiet->isPlaying());
  EXPECT_FLOAT_EQ(music->volume(), 0.5f);
  EXPECT_FLOAT_EQ(music->pitch(), 1.25f);
  // Adds up the plays over all voices, so exactly one start is required no matter how many voices
  // the two sources hold.
  int played = 0;
  for (auto& [id, v] : rec->voices) played += v.plays;
  EXPECT_EQ(played, 1);
  music->gameObject().setActive(false);
  EXPECT_FALSE(music->isPlaying());
  music->gameObject().setActive(true);
  EXPECT_TRUE(music->isPlaying());
}

// An unknown clip name must fail the whole load, and the log must name the clip so that the faulty
// field can be found.
TEST(AudioSource, SceneNamingAnUnknownClipDoesNotLoad) {
  test::Harness h(Fixture::options());
  EXPECT_FALSE(h.loadJson("Bad", R"({"objects": [{"name": "S", "components": [
    {"type": "AudioSource", "fields": {"clip": "no_such_clip"}}]}]})"));
  EXPECT_TRUE(h.log().contains("no_such_clip"));
}

TEST(AudioSource, OneShotsOverlapWithTheirOwnVolumeScale) {
  Fixture f;
  AudioSource* s = f.source("second");
  s->setVolume(0.8f);
  s->play();
  s->playOneShot(f.h.engine().audio().clip("half"), 0.5f);
  s->playOneShot(f.h.engine().audio().clip("half"), 2.f);
  auto& v = f.rec->only();
  EXPECT_EQ(v.clip, "second") << "one-shots leave the main clip playing";
  ASSERT_EQ(v.oneShots.size(), 2u);
  EXPECT_FLOAT_EQ(v.oneShots[0].second, 0.5f);
  EXPECT_FLOAT_EQ(v.oneShots[1].second, 1.f) << "scale is clamped to 0..1";
  // The source's volume and the one-shot's scale reach the output separately. Neither 0.5 nor the
  // clamped 1 is multiplied into the 0.8.
  EXPECT_FLOAT_EQ(v.volume, 0.8f);
}

TEST(Audio, ListenerVolumeReachesTheOutputAndANewOutput) {
  Fixture f;
  f.h.engine().audio().setListenerVolume(0.3f);
  EXPECT_FLOAT_EQ(f.rec->listenerVolume, 0.3f);
  f.h.engine().audio().setListenerVolume(7.f);
  EXPECT_FLOAT_EQ(f.h.engine().audio().listenerVolume(), 1.f);
  // Set before the switch, so the new output has to be told the current value. Its recorder starts
  // at -1, so reading 0 proves that the call was made.
  f.h.engine().audio().setListenerVolume(0.f);
  auto next = std::make_unique<RecordingOutput>();
  RecordingOutput* rec = next.get();
  f.h.host().setAudioOutput(std::move(next));
  EXPECT_FLOAT_EQ(rec->listenerVolume, 0.f);
}

// A looping source must carry on after a switch, while a sound meant to play once is not started
// again on the new output.
TEST(Audio, SwitchingOutputsRestartsLoopsOnTheNewOne) {
  Fixture f;
  AudioSource* loop = f.source("second");
  loop->setLoop(true);
  loop->play();
  AudioSource* once = f.source("half");
  once->play();
  int liveOnOldOutput = -1;
  // The old output is destroyed inside setAudioOutput(), after which f.rec dangles. The count
  // therefore has to be taken from its destructor.
  f.rec->onDestroy = [&](RecordingOutput& old) { liveOnOldOutput = old.liveVoices(); };
  auto next = std::make_unique<RecordingOutput>();
  RecordingOutput* rec = next.get();
  f.h.host().setAudioOutput(std::move(next));
  EXPECT_EQ(liveOnOldOutput, 0) << "old voices are released before the old output goes";
  ASSERT_EQ(rec->voices.size(), 1u);
  EXPECT_EQ(rec->voices.begin()->second.clip, "second");
  EXPECT_TRUE(rec->voices.begin()->second.loop);
}

TEST(AudioListener, ObjectPoseSetsTheListenerAndSpatialSourcesFollowTheirObjects) {
  Fixture f;
  eng::GameObject* cam = f.h.scene().createObject("Camera");
  cam->addComponent<eng::AudioListener>();
  AudioSource* car = f.source("second");
  car->setSpatial(true);
  car->setLoop(true);
  car->play();
  // The poses change after play(), so the frame below has to carry both the listener's and the
  // source's new position to the output.
  cam->transform().setPosition({1.f, 2.f, 3.f});
  cam->transform().setEulerAngles({0.f, 90.f, 0.f});  // facing +x
  car->transform().setPosition({10.f, 0.f, -4.f});
  f.h.step();
  EXPECT_EQ(f.rec->pose.position, glm::vec3(1.f, 2.f, 3.f));
  // Compared by distance, because the rotation goes through trigonometry and is not exact. The
  // positions are passed on unchanged and can be compared exactly.
  EXPECT_NEAR(glm::distance(f.rec->pose.forward, glm::vec3(1.f, 0.f, 0.f)), 0.f, 1e-5f);
  EXPECT_NEAR(glm::distance(f.rec->pose.up, glm::vec3(0.f, 1.f, 0.f)), 0.f, 1e-5f);
  EXPECT_TRUE(f.rec->only().spatial);
  EXPECT_EQ(f.rec->only().position, glm::vec3(10.f, 0.f, -4.f));
  // Takes effect at once: no frame runs before the check.
  car->setSpatial(false);
  EXPECT_FALSE(f.rec->only().spatial);
}

// Listeners are ranked by when they were enabled. With both active the x of 2 wins, and once that
// object is switched off the next frame falls back to the first listener's 1.
TEST(AudioListener, AnotherEnabledListenerTakesOverWhenTheOneInChargeGoes) {
  Fixture f;
  eng::GameObject* first = f.h.scene().createObject("First");
  first->addComponent<eng::AudioListener>();
  first->transform().setPosition({1.f, 0.f, 0.f});
  eng::GameObject* second = f.h.scene().createObject("Second");
  second->addComponent<eng::AudioListener>();
  second->transform().setPosition({2.f, 0.f, 0.f});
  f.h.step();
  EXPECT_EQ(f.rec->pose.position.x, 2.f) << "the most recently enabled one is in charge";
  second->setActive(false);
  f.h.step();
  EXPECT_EQ(f.rec->pose.position.x, 1.f);
}

TEST(AudioSource, DestroyingTheObjectFreesItsVoice) {
  Fixture f;
  AudioSource* s = f.source("half");
  s->play();
  f.h.scene().destroy(&s->gameObject());
  f.h.step();
  // Reads the map directly, since only() would fail when no voice is live.
  ASSERT_EQ(f.rec->voices.size(), 1u);
  EXPECT_FALSE(f.rec->voices.begin()->second.alive);
}

// isPlaying follows the unscaled game clock, whichever backend there is.
enum class Backend { None, Null };

// One timeline to check. The clip name "oneshot" is not a clip: it makes the test play "half"
// through playOneShot() instead of play().
struct ClockCase {
  const char* name;
  const char* clip;
  bool loop;
  float pitch;
  // Times must be in ascending order, because the test only steps forward from one to the next.
  std::vector<std::pair<float, bool>> expect;                 ///< seconds since play -> isPlaying
  // Gets the time elapsed before the frame about to run, so a change made at 0.3 first counts in
  // the frame from 0.3 to 0.35.
  std::function<void(AudioSource&, float)> during = nullptr;  ///< runs before each frame
};

class PlayingState : public ::testing::TestWithParam<std::tuple<Backend, ClockCase>> {};

TEST_P(PlayingState, FollowsTheClock) {
  auto [backend, c] = GetParam();
  test::HarnessOptions o = Fixture::options();
  // Frames of 0.05 s set the resolution. A clip of 0.5 s is therefore checked at 0.45 and 0.55,
  // one frame either side of its end, and not at the end itself, where rounding could decide.
  o.frameDt = 0.05f;
  test::Harness h(o);
  if (backend == Backend::Null) h.host().setAudioOutput(eng::makeNullOutput());
  h.engine().time().setTimeScale(0.f);  // paused games still play their sounds
  eng::GameObject* obj = h.scene().createObject("S");
  auto* s = obj->addComponent<AudioSource>();
  s->setPlayOnAwake(false);
  s->setLoop(c.loop);
  s->setPitch(c.pitch);
  if (std::string(c.clip) == "oneshot") {
    s->playOneShot(h.engine().audio().clip("half"));
  } else {
    s->setClip(h.engine().audio().clip(c.clip));
    s->play();
  }
  float elapsed = 0.f;
  for (auto [at, playing] : c.expect) {
    // The small margin absorbs the rounding of repeatedly adding 0.05, which could otherwise run
    // one frame too many. For 0.45 the loop runs 9 frames, and for 0 none, so that check comes
    // straight after play().
    while (elapsed + 1e-4f < at) {
      if (c.during) c.during(*s, elapsed);
      h.step();
      elapsed += 0.05f;
    }
    EXPECT_EQ(s->isPlaying(), playing) << c.name << " at " << at << " s";
  }
}

// Pitch divides the playing time: the 0.5 s clip at pitch 2 lasts 0.25 s, so it plays at 0.2 and
// has ended by 0.3. The looping case is followed to 3 s, six times the clip's length.
const ClockCase kClockCases[] = {
    {"OnceEndsAfterItsLength", "half", false, 1.f, {{0.f, true}, {0.45f, true}, {0.55f, false}}},
    {"HigherPitchEndsSooner", "half", false, 2.f, {{0.2f, true}, {0.3f, false}}},
    {"LoopKeepsPlaying", "half", true, 1.f, {{0.6f, true}, {3.f, true}}},
    {"OneShotCountsAsPlaying", "oneshot", false, 1.f, {{0.45f, true}, {0.55f, false}}},
    {"StopEndsAtOnce",
     "second",
     true,
     1.f,
     {{0.2f, true}, {0.4f, false}},
     [](AudioSource& s, float t) {
       // Frames start at multiples of 0.05, so this range matches only the one at 0.3. A range is
       // used because the summed time is not exactly 0.3.
       if (t > 0.27f && t < 0.32f) s.stop();
     }},
    {"PitchChangeMidwayCountsFromThen",  // 0.5 s at 1x, then the remaining 0.5 s at 2x
     "second",
     false,
     1.f,
     {{0.5f, true}, {0.7f, true}, {0.8f, false}},
     [](AudioSource& s, float t) {
       // Matches only the frame starting at 0.5. The 0.5 s of sound left then takes 0.25 s, so the
       // end falls at 0.75, between the checks at 0.7 and 0.8.
       if (t > 0.47f && t < 0.52f) s.setPitch(2.f);
     }},
    {"LoopSwitchedOffFinishesTheCurrentPass",  // 1.2 s in, the second pass ends at 1.5 s
     "half",
     true,
     1.f,
     {{1.2f, true}, {1.45f, true}, {1.55f, false}},
     [](AudioSource& s, float t) {
       // Matches only the frame starting at 1.2, with the clip 0.2 s into its third run. The
       // remaining 0.3 s must still be played before isPlaying() turns false.
       if (t > 1.17f && t < 1.22f) s.setLoop(false);
     }},
};

// Runs the seven timelines with no output and with the null output, 14 tests in all. Equal results
// show that the clock, not the backend, decides when a sound ends.
INSTANTIATE_TEST_SUITE_P(Cases, PlayingState,
                         ::testing::Combine(::testing::Values(Backend::None, Backend::Null),
                                            ::testing::ValuesIn(kClockCases)),
                         [](const auto& p) {
                           // Gives names such as NoOutput_LoopKeepsPlaying. GoogleTest requires
                           // them to be unique and to contain only letters, digits and
                           // underscores, which also applies to new case names.
                           return std::string(std::get<0>(p.param) == Backend::None
                                                  ? "NoOutput"
                                                  : "NullOutput") +
                                  "_" + std::get<1>(p.param).name;
                         });

}  // namespace
