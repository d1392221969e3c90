// AudioManager with test clips: the surviving first manager, the switches and how its sources
// play. Whether a source sounds is read from the source itself.

#include <gtest/gtest.h>

#include "game/presentation/audio_manager.h"
#include "game/support/game_fixture.h"
#include "platform/audio.h"
#include "platform/audio_source.h"
#include "platform/engine.h"
#include "platform/object.h"

namespace {

// Builds a small scene with one manager and five child sources, then drives the manager and reads
// the result from those sources. The gameplay clip is the parameter, so two scenes can be told
// apart by what their music source plays; the menu clip is test_crash in both. The scene lists
// Horn and Coin as effects and leaves Crash out, which the effects switch test depends on. The
// fixture loads the first scene and keeps a pointer to its manager, which has to outlive later
// scene loads.
std::string managerScene(const char* musicClip) {
  return std::string(
             R"({"objects": [{"name": "Audio", "components": [{"type": "AudioManager", "fields": {
      "bgMusicASource": "Audio/Music", "hornAudioSource": "Audio/Horn", "eventsAudioSource": "Audio/Events",
      "collectableAudioSource": "Audio/Coin", "crashAudioSource": "Audio/Crash",
      "menuBackGroundMusic": "test_crash", "gamePlayBackgroundMusic": ")") +
         musicClip + R"(", "sfxAudioSources": ["Audio/Horn", "Audio/Coin"]}}],
    "children": [
      {"name": "Music", "components": [{"type": "AudioSource", "fields": {"playOnAwake": false, "loop": true}}]},
      {"name": "Horn", "components": [{"type": "AudioSource", "fields": {"clip": "test_win", "playOnAwake": false}}]},
      {"name": "Coin", "components": [{"type": "AudioSource", "fields": {"clip": "test_click", "playOnAwake": false}}]},
      {"name": "Crash", "components": [{"type": "AudioSource", "fields": {"clip": "test_crash", "playOnAwake": false}}]},
      {"name": "Events", "components": [{"type": "AudioSource", "fields": {"playOnAwake": false}}]}]}]})";
}

class AudioManagerTest : public test::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    start();
    ASSERT_TRUE(h().loadJson("First", managerScene("test_win")));
    h().step();
    am = AudioManager::instance();
    ASSERT_NE(am, nullptr);
  }
  eng::AudioSource* source(const char* name) {
    return am->gameObject().findChild(name)->getComponent<eng::AudioSource>();
  }
  AudioManager* am = nullptr;
};

TEST_F(AudioManagerTest, TheFirstManagerSurvivesAndALaterOneRemovesItself) {
  am->gamePlayMusic();
  ASSERT_TRUE(h().loadJson("Second", managerScene("test_crash")));
  h().step(2);
  EXPECT_EQ(AudioManager::instance(), am);
  EXPECT_EQ(h().scene().find("Audio"), nullptr) << "the second manager's object is gone";
  EXPECT_TRUE(source("Music")->isPlaying()) << "the first one's music plays on";
  // The second scene's gameplay clip is test_crash, so test_win here has to come from the first
  // manager.
  EXPECT_EQ(source("Music")->clip()->name, "test_win");
}

TEST_F(AudioManagerTest, MusicSwitchedOffStaysSilentUntilSwitchedOn) {
  am->musicOnOff(false);
  // Gameplay music, menu music and a plain bgPlay() are each tried while the switch is off, since
  // each must respect it.
  am->gamePlayMusic();
  am->menuMusic();
  am->bgPlay();
  EXPECT_FALSE(source("Music")->isPlaying());
  am->musicOnOff(true);
  am->menuMusic();
  EXPECT_TRUE(source("Music")->isPlaying());
  EXPECT_EQ(source("Music")->clip()->name, "test_crash");
  am->bgStop();
  EXPECT_FALSE(source("Music")->isPlaying());
  EXPECT_EQ(h().log().count("bgStop()"), 1);
}

TEST_F(AudioManagerTest, EffectsSwitchedOffAreOnlyThoseListed) {
  am->sfxOnOff(false);
  am->playHornSound();
  am->playCollectableSound();
  am->playCrashSound();
  am->gamePlayMusic();
  EXPECT_FALSE(source("Horn")->isPlaying());
  EXPECT_FALSE(source("Coin")->isPlaying());
  EXPECT_TRUE(source("Crash")->isPlaying()) << "not in sfxAudioSources";
  EXPECT_TRUE(source("Music")->isPlaying());
  am->sfxOnOff(true);
  am->playHornSound();
  EXPECT_TRUE(source("Horn")->isPlaying());
}

TEST_F(AudioManagerTest, EventsOverlapWhileEffectsRestart) {
  am->playHornSound();
  h().stepSeconds(0.5f);
  am->playHornSound();
  h().step();
  // Had the first playback gone on, the position would be past 0.5 s by now.
  EXPECT_LT(source("Horn")->time(), 0.1f) << "a second horn starts the clip again";

  eng::AudioClip clip = h().engine().audio().clip("test_win");
  am->playEvent(clip);
  h().stepSeconds(1.f);
  // The second event begins 1 s after the first, by name instead of by clip. At 2 s the first may
  // have ended, but the source must still be playing the later one.
  am->playEventNamed("test_win");
  h().stepSeconds(1.f);
  EXPECT_TRUE(source("Events")->isPlaying()) << "the second one-shot still runs";
  EXPECT_EQ(h().log().count("play Event"), 2);
  am->playEventNamed("no_such_clip");
  EXPECT_TRUE(h().log().contains("no clip named \"no_such_clip\""));
  // The unknown name logs its own message and must not reach the play line, so the count stays at
  // 2.
  EXPECT_EQ(h().log().count("play Event"), 2);
}

}  // namespace
