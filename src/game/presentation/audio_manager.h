/// AudioManager: one music source and one source per sound effect, with an operation for each
/// effect, menu and gameplay music, and switches for the music and a group of effect sources. The
/// first manager to start survives scene loads; a later one removes its own object at its start,
/// so events wired to that later one fall silent. Main thread.
#pragma once

#include <string>
#include <vector>

#include "platform/audio_clip.h"
#include "platform/audio_source.h"
#include "platform/component.h"
#include "platform/handle.h"
#include "platform/reflect.h"

class AudioManager : public eng::Component {
 public:
  static void reflect(eng::TypeBuilder<AudioManager>& t);

  /// The surviving manager; null until one starts, and again once it has gone.
  static AudioManager* instance() { return _instance.get(); }

  void playCollectableSound();
  void playBallThrow();
  void playBallCollision();
  void rubberSqueaksMethod();
  void playTinCollision();
  void playTinFallingCollision();
  void playButtonClick();
  void playHornSound();
  void playCrashSound();
  /// Plays `clip` once on eventsAudioSource, over whatever that source plays.
  void playEvent(const eng::AudioClip& clip);
  /// The same for a clip of the engine's library named in scene data; an unknown name is logged.
  void playEventNamed(const std::string& clipName);
  void gamePlayMusic();
  void menuMusic();
  void bgStop();
  void bgPlay();
  void sfxOnOff(bool on);
  void musicOnOff(bool on);

  static inline eng::Ref<AudioManager> _instance;
  eng::Ref<eng::AudioSource> bgMusicASource;
  eng::Ref<eng::AudioSource> ballThrowAudioSource;
  eng::Ref<eng::AudioSource> collectableAudioSource;
  eng::Ref<eng::AudioSource> ballCollisionAudioSource;
  eng::Ref<eng::AudioSource> tinCollisionAudioSource;
  eng::Ref<eng::AudioSource> tinFallingCollisionASource;
  eng::Ref<eng::AudioSource> buttonClickAudioSource;
  eng::Ref<eng::AudioSource> eventsAudioSource;
  eng::Ref<eng::AudioSource> rubberSqueaksAudioSource;
  eng::Ref<eng::AudioSource> hornAudioSource;
  eng::Ref<eng::AudioSource> crashAudioSource;
  eng::AudioClip menuBackGroundMusic;
  eng::AudioClip gamePlayBackgroundMusic;
  std::vector<eng::Ref<eng::AudioSource>> sfxAudioSources;

 protected:
  void start() override;

 private:
  void startMusic(const eng::AudioClip& clip);
};
