/// The audio model: the clip library (clips synthesized at start-up, found by name), the global
/// listener volume and the output backend that AudioSource components play through. Without an
/// output (headless) everything still works and stays silent. Main thread only.
#pragma once

#include <cstdint>
#include <future>
#include <glm/vec3.hpp>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio_clip.h"

namespace eng {

class AudioOutput;
class AudioSource;
class AudioListener;

/// The names of the clips the engine synthesizes at start-up (see docs/audio.md for what each
/// sounds like and which ones loop).
namespace clip_names {
inline constexpr std::string_view kClick = "click";
inline constexpr std::string_view kWin = "win";
inline constexpr std::string_view kCrash = "crash";
inline constexpr std::string_view kCoin = "coin";
inline constexpr std::string_view kHorn = "horn";
inline constexpr std::string_view kGearShift = "gear_shift";
inline constexpr std::string_view kEngineLoop =
    "engine_loop";  ///< loop; pitch follows engine speed
inline constexpr std::string_view kEngineIdle = "engine_idle";  ///< loop
inline constexpr std::string_view kEngineStart = "engine_start";
inline constexpr std::string_view kSkid = "skid";                 ///< loop
inline constexpr std::string_view kWind = "wind";                 ///< loop
inline constexpr std::string_view kReverseBeep = "reverse_beep";  ///< loop
inline constexpr std::string_view kSensorBeep = "sensor_beep";    ///< one beep of the sensors
inline constexpr std::string_view kBrake = "brake";
inline constexpr std::string_view kBoost = "boost";
inline constexpr std::string_view kTurbo = "turbo";
inline constexpr std::string_view kMusicMenu = "music_menu";             ///< loop
inline constexpr std::string_view kMusicGarage = "music_garage";         ///< loop
inline constexpr std::string_view kMusicGameplay = "music_gameplay";     ///< loop
inline constexpr std::string_view kMusicShowcaseA = "music_showcase_a";  ///< loop
inline constexpr std::string_view kMusicShowcaseB = "music_showcase_b";  ///< loop
}  // namespace clip_names

class Audio {
 public:
  Audio();
  ~Audio();
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  /// Global volume, 0..1 (clamped); multiplies every source's volume, at once.
  float listenerVolume() const { return listenerVolume_; }
  void setListenerVolume(float v);

  /// Adds or replaces the clip of that name. A null clip or an empty name is ignored with an
  /// error line.
  void addClip(AudioClip clip);
  /// A clip still being synthesized on another thread: its first lookup waits for it. The
  /// future's work must not touch the model.
  void addPendingClip(std::string name, std::shared_future<AudioClip> clip);
  /// Null when there is none of that name (or its synthesis failed, which logs an error).
  AudioClip clip(std::string_view name) const;
  std::vector<std::string> clipNames() const;  ///< sorted, pending ones included
  /// Waits for every pending clip; returns how many clips the library holds.
  std::size_t waitForClips();

  AudioOutput* output() const { return output_.get(); }

  /// A one-shot that belongs to no source (interface clicks): plays at `volume` x listener volume,
  /// unpositioned, and overlaps with any other.
  void playOneShot(const AudioClip& clip, float volume = 1.f);

  /// Once per frame after late update: moves positioned voices and the listener to their objects'
  /// poses and lets the backend do its housekeeping. Sources also do this in their own late
  /// update, so a missed call only delays spatial updates.
  void update();

  /// The AudioListener whose pose the output hears with; with none, the last pose stays.
  const AudioListener* listener() const { return listener_; }

 private:
  friend class EngineHost;
  friend class AudioSource;
  friend class AudioListener;
  void attach(AudioSource* source);
  void detach(AudioSource* source);
  void setListener(AudioListener* listener);
  void clearListener(AudioListener* listener);
  void setListenerPose(glm::vec3 position, glm::vec3 forward, glm::vec3 up);
  void pushListener();
  /// Replaces the backend; null means silent. Sources move to the new backend: looping ones that
  /// were playing start again from the beginning, one-shots in flight are dropped.
  void setOutput(std::unique_ptr<AudioOutput> output);

  float listenerVolume_ = 1.f;
  std::map<std::string, AudioClip, std::less<>> clips_;
  std::map<std::string, std::shared_future<AudioClip>, std::less<>> pending_;
  std::unique_ptr<AudioOutput> output_;
  std::vector<AudioSource*> sources_;
  AudioListener* listener_ = nullptr;
  glm::vec3 listenerPosition_{0.f};
  glm::vec3 listenerForward_{0.f, 0.f, 1.f};
  glm::vec3 listenerUp_{0.f, 1.f, 0.f};
  std::uint32_t globalVoice_ = 0;  ///< voice for playOneShot(), created on first use
};

}  // namespace eng
