/// The function list an audio backend implements (OpenAL in src/audio/openal_output, a null one
/// for headless runs). The model in engine/audio*.cpp calls it from the main thread only; a
/// backend keeps no reference to model objects, and clips it is handed stay alive while it holds
/// them.
#pragma once

#include <cstdint>
#include <glm/vec3.hpp>

#include "platform/audio_clip.h"

namespace eng {

/// A backend's voice: one per AudioSource. 0 is "no voice" and every call accepts it as a no-op.
using VoiceId = std::uint32_t;

/// World coordinates of the engine: +x right, +y up, +z forward. Converting to the backend's own
/// handedness is the backend's business.
struct ListenerPose {
  glm::vec3 position{0.f};
  glm::vec3 forward{0.f, 0.f, 1.f};
  glm::vec3 up{0.f, 1.f, 0.f};
};

/// What a backend may leave out, logging one warning the first time it is asked for it:
///  - spatial voices (positions are then ignored and every voice plays unpositioned);
///  - pitch other than 1 (clips then play at their own speed);
///  - more than one one-shot per voice at a time (a new one then cuts the previous one).
/// No backend plays clips backwards, streams from files or mixes stereo clips: clips are mono.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;

  /// Short name for log lines ("openal", "null").
  virtual const char* name() const = 0;

  /// 0 when the backend has run out of voices; the source then stays silent.
  virtual VoiceId createVoice() = 0;
  /// Stops everything the voice plays and frees it.
  virtual void destroyVoice(VoiceId voice) = 0;

  /// Plays `clip` from its start as the voice's main sound, replacing the previous one.
  virtual void play(VoiceId voice, const AudioClip& clip) = 0;
  /// Plays `clip` once on top of whatever the voice plays, at the voice's volume x volumeScale.
  virtual void playOneShot(VoiceId voice, const AudioClip& clip, float volumeScale) = 0;
  /// Stops the main sound and the one-shots.
  virtual void stop(VoiceId voice) = 0;

  /// Each takes effect at once, also on sounds already playing (one-shots included).
  virtual void setVolume(VoiceId voice, float volume) = 0;  ///< 0..1
  virtual void setPitch(VoiceId voice, float pitch) = 0;    ///< > 0; 1 is the clip's own speed
  virtual void setLoop(VoiceId voice, bool loop) = 0;       ///< main sound only
  virtual void setSpatial(VoiceId voice, bool spatial) = 0;
  virtual void setPosition(VoiceId voice, glm::vec3 worldPosition) = 0;

  virtual void setListenerPose(const ListenerPose& pose) = 0;
  /// Multiplies every voice's volume; 0..1.
  virtual void setListenerVolume(float volume) = 0;

  /// Once per frame, main thread: housekeeping such as noticing a lost device.
  virtual void update() = 0;
};

}  // namespace eng
