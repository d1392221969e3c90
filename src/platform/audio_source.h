/// Audio components. An AudioSource plays one clip (and any number of overlapping one-shots)
/// through the engine's audio output; whether it is playing is worked out from the engine's
/// unscaled clock, so headless runs report the same as windowed ones. An AudioListener's object
/// pose is the ear.
#pragma once

#include <cstdint>

#include "platform/audio_clip.h"
#include "platform/component.h"
#include "platform/reflect.h"

namespace eng {

class Audio;
class Registry;
class Time;

/// Scene type name "AudioSource"; fields clip, volume, pitch, loop, playOnAwake, spatial;
/// operations "Play" and "Stop".
class AudioSource : public Component {
 public:
  static constexpr float kMaxPitch = 4.f;

  AudioSource() = default;
  ~AudioSource() override;
  static void reflect(TypeBuilder<AudioSource>& t);

  const AudioClip& clip() const { return clip_; }
  /// A different clip stops what the source is playing.
  void setClip(AudioClip clip);
  float volume() const { return volume_; }
  void setVolume(float v);  ///< clamped to 0..1; applies at once
  float pitch() const { return pitch_; }
  void setPitch(float p);  ///< clamped to 0..kMaxPitch; applies at once, also to one-shots
  bool loop() const { return loop_; }
  /// Switching loop off while playing lets the current pass finish.
  void setLoop(bool on);
  bool playOnAwake() const { return playOnAwake_; }
  void setPlayOnAwake(bool on) { playOnAwake_ = on; }
  /// Positioned at the object's world position, heard relative to the listener.
  bool spatial() const { return spatial_; }
  void setSpatial(bool on);

  /// Plays the clip from the start. Does nothing without a clip, or while the source is disabled
  /// or its object is inactive.
  void play();
  /// Plays `clip` once on top of anything else, at volume x volumeScale; same conditions as play().
  void playOneShot(const AudioClip& clip, float volumeScale = 1.f);
  /// Stops the clip and every one-shot.
  void stop();
  /// True while the clip plays (always, when looping) or any one-shot has not finished.
  bool isPlaying() const;
  /// Seconds into the clip (wrapped when looping); 0 when not playing the clip.
  float time() const;

 protected:
  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  void lateUpdate() override;

 private:
  friend class Audio;
  bool bind();  ///< finds the engine's audio model; false before the source is in a scene
  double sourceNow() const;  ///< clip seconds elapsed at the current pitch, advanced to now
  void advance();
  bool ensureVoice();
  void pushAll();
  void pushPosition();
  void releaseVoice();
  void outputChanged();
  double clipLength() const;

  AudioClip clip_;
  float volume_ = 1.f;
  float pitch_ = 1.f;
  bool loop_ = false;
  bool playOnAwake_ = true;
  bool spatial_ = false;

  Audio* audio_ = nullptr;
  const Time* time_ = nullptr;
  std::uint32_t voice_ = 0;
  // The play head runs in clip seconds: it advances by pitch x unscaled seconds.
  double head_ = 0.0;         ///< play-head reading at clockAt_
  double clockAt_ = 0.0;      ///< unscaled engine time of the last advance
  bool mainPlaying_ = false;  ///< the clip was started and not stopped
  double mainStart_ = 0.0;    ///< play head when the clip started
  double oneShotsEnd_ = 0.0;  ///< play head at which the last one-shot ends
};

/// Scene type name "AudioListener"; no fields. Its object's world pose sets the listener. The most
/// recently enabled listener is in charge; when it goes, another enabled one takes over at its
/// next late update.
class AudioListener : public Component {
 public:
  AudioListener() = default;
  ~AudioListener() override;
  static void reflect(TypeBuilder<AudioListener>& t);

 protected:
  void onEnable() override;
  void onDisable() override;
  void lateUpdate() override;

 private:
  friend class Audio;
  void pushPose();
  Audio* audio_ = nullptr;
};

/// Registers AudioSource and AudioListener.
void registerAudioComponents(Registry& registry);

}  // namespace eng
