/*
 * Plays sounds through audio sources assigned in the scene, each reached by a handle that is
 * checked first, so an unset source makes a call silent instead of failing. Effects have their own
 * sources, while menu and gameplay music share one source and replace each other there. The start
 * step decides which manager stays as the shared instance. The on/off switches enable or disable
 * sources and are separate from playing and stopping.
 */
#include "game/presentation/audio_manager.h"

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/field_codec.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/scene.h"

namespace {

void play(const eng::Ref<eng::AudioSource>& source) {
  if (eng::AudioSource* s = source.get()) s->play();
}

void enable(const eng::Ref<eng::AudioSource>& source, bool on) {
  if (eng::AudioSource* s = source.get()) s->setEnabled(on);
}

}  // namespace

// The operation named playEvent is bound to playEventNamed, so scene data passes a clip name and
// not a clip.
void AudioManager::reflect(eng::TypeBuilder<AudioManager>& t) {
  t.field("bgMusicASource", &AudioManager::bgMusicASource)
      .field("ballThrowAudioSource", &AudioManager::ballThrowAudioSource)
      .field("collectableAudioSource", &AudioManager::collectableAudioSource)
      .field("ballCollisionAudioSource", &AudioManager::ballCollisionAudioSource)
      .field("tinCollisionAudioSource", &AudioManager::tinCollisionAudioSource)
      .field("tinFallingCollisionASource", &AudioManager::tinFallingCollisionASource)
      .field("buttonClickAudioSource", &AudioManager::buttonClickAudioSource)
      .field("eventsAudioSource", &AudioManager::eventsAudioSource)
      .field("rubberSqueaksAudioSource", &AudioManager::rubberSqueaksAudioSource)
      .field("hornAudioSource", &AudioManager::hornAudioSource)
      .field("crashAudioSource", &AudioManager::crashAudioSource)
      .field("menuBackGroundMusic", &AudioManager::menuBackGroundMusic)
      .field("gamePlayBackgroundMusic", &AudioManager::gamePlayBackgroundMusic)
      .field("sfxAudioSources", &AudioManager::sfxAudioSources)
      .op("playCollectableSound", &AudioManager::playCollectableSound)
      .op("playBallThrow", &AudioManager::playBallThrow)
      .op("playBallCollision", &AudioManager::playBallCollision)
      .op("rubberSqueaksMethod", &AudioManager::rubberSqueaksMethod)
      .op("playTinCollision", &AudioManager::playTinCollision)
      .op("playTinFallingCollision", &AudioManager::playTinFallingCollision)
      .op("playButtonClick", &AudioManager::playButtonClick)
      .op("playHornSound", &AudioManager::playHornSound)
      .op("playCrashSound", &AudioManager::playCrashSound)
      .op("playEvent", &AudioManager::playEventNamed)
      .op("gamePlayMusic", &AudioManager::gamePlayMusic)
      .op("menuMusic", &AudioManager::menuMusic)
      .op("bgStop", &AudioManager::bgStop)
      .op("bgPlay", &AudioManager::bgPlay)
      .op("sfxOnOff", &AudioManager::sfxOnOff)
      .op("musicOnOff", &AudioManager::musicOnOff);
}

void AudioManager::start() {
  // The handle reads null once an earlier manager has gone, so the next one to start takes its
  // place. Returning here keeps _instance on the first manager.
  if (AudioManager* first = _instance.get(); first && first != this) {
    scene().destroy(&gameObject());
    return;
  }
  _instance = this;
  // The walk up the parents ends at the topmost ancestor, which takes the mark in place of this
  // object; a manager without a parent marks its own object.
  eng::GameObject* root = &gameObject();
  while (eng::GameObject* parent = root->transform().parent()) root = parent;
  root->scene().markSurvivesLoad(root);
}

void AudioManager::playCollectableSound() {
  play(collectableAudioSource);
}
void AudioManager::playBallThrow() {
  play(ballThrowAudioSource);
}
void AudioManager::playBallCollision() {
  play(ballCollisionAudioSource);
}
void AudioManager::rubberSqueaksMethod() {
  play(rubberSqueaksAudioSource);
}
void AudioManager::playTinCollision() {
  play(tinCollisionAudioSource);
}
void AudioManager::playTinFallingCollision() {
  play(tinFallingCollisionASource);
}
void AudioManager::playButtonClick() {
  play(buttonClickAudioSource);
}
void AudioManager::playHornSound() {
  play(hornAudioSource);
}
void AudioManager::playCrashSound() {
  play(crashAudioSource);
}

void AudioManager::playEvent(const eng::AudioClip& clip) {
  if (eng::AudioSource* s = eventsAudioSource.get()) s->playOneShot(clip);
  eng::Log::info("play Event");
}

void AudioManager::playEventNamed(const std::string& clipName) {
  eng::AudioClip clip = engine().audio().clip(clipName);
  // An unknown name yields an empty clip. Stopping here keeps playEvent from logging an event that
  // was not played.
  if (!clip) {
    eng::Log::error("GAME: AudioManager: no clip named \"" + clipName + "\"; nothing played");
    return;
  }
  playEvent(clip);
}

// The clip is set before playing because the source is shared: menuMusic after gamePlayMusic
// replaces the clip, and a later bgPlay plays whichever was set last.
void AudioManager::startMusic(const eng::AudioClip& clip) {
  eng::AudioSource* music = bgMusicASource.get();
  if (!music) return;
  music->setClip(clip);
  music->play();
}

void AudioManager::gamePlayMusic() {
  startMusic(gamePlayBackgroundMusic);
}
void AudioManager::menuMusic() {
  startMusic(menuBackGroundMusic);
}

void AudioManager::bgStop() {
  eng::Log::info("bgStop()");
  if (eng::AudioSource* music = bgMusicASource.get()) music->stop();
}

void AudioManager::bgPlay() {
  play(bgMusicASource);
}

// Reaches just the sources listed in sfxAudioSources; an effect source left out of that list keeps
// its state.
void AudioManager::sfxOnOff(bool on) {
  for (auto& source : sfxAudioSources) enable(source, on);
}

void AudioManager::musicOnOff(bool on) {
  enable(bgMusicASource, on);
}
