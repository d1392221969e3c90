/*
 * Plays clips through OpenAL by giving each voice one main source for its current clip and a small
 * pool of extra sources for overlapping one-shots. Each call looks up the voice by id, does
 * nothing if it is unknown, and otherwise stores the setting and pushes it to the voice's sources.
 * Clips are uploaded on first use and their buffers are shared by all voices until the output is
 * destroyed. The factory opens the device and makes the context current before constructing the
 * output, and falls back to the null output if either step fails.
 */
#include "platform/host/audio_backends.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/log.h"

namespace eng {
namespace {

constexpr std::size_t kMaxOneShotsPerVoice = 8;
// Vehicle sounds are heard from a chase camera several metres away; full volume out to the
// reference distance keeps them from sounding distant.
constexpr float kReferenceDistance = 6.f;
// Distance beyond which the sound gets no quieter. With the inverse clamped model and rolloff 1,
// gain is 6 / distance: 1 up to 6, 0.5 at 12, and 0.05 from 120 on.
constexpr float kMaxDistance = 120.f;

// The engine is left-handed (+z forward); OpenAL is right-handed with -z forward.
void toAl(glm::vec3 v, ALfloat out[3]) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = -v.z;
}

class OpenAlOutput final : public AudioOutput {
 public:
  OpenAlOutput(ALCdevice* device, ALCcontext* context) : device_(device), context_(context) {
    // This query asks the current context, so the context must be current before the constructor
    // runs.
    floatBuffers_ = alIsExtensionPresent("AL_EXT_FLOAT32") == AL_TRUE;
    canDetectLoss_ = alcIsExtensionPresent(device_, "ALC_EXT_disconnect") == ALC_TRUE;
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  }

  // The order matters: a buffer still attached to a source cannot be deleted, so sources go first.
  // The context is then released before it is destroyed, and the device closes last.
  ~OpenAlOutput() override {
    for (auto& [id, v] : voices_) deleteSources(v);
    for (auto& [key, b] : buffers_) alDeleteBuffers(1, &b.id);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
  }

  const char* name() const override { return "openal"; }

  VoiceId createVoice() override {
    Voice v;
    v.main = newSource();
    // Nothing is stored on failure, so later calls with id 0 find no voice and do nothing.
    if (!v.main) return 0;
    VoiceId id = ++lastId_;
    voices_.emplace(id, std::move(v));
    return id;
  }

  void destroyVoice(VoiceId id) override {
    if (Voice* v = find(id)) {
      deleteSources(*v);
      voices_.erase(id);
    }
  }

  // An unusable clip returns before the stop, so whatever the voice was playing goes on. Otherwise
  // the main source is stopped first, because OpenAL refuses to change the buffer of a playing
  // source.
  void play(VoiceId id, const AudioClip& clip) override {
    Voice* v = find(id);
    ALuint buffer = v ? bufferFor(clip) : 0;
    if (!buffer) return;
    alSourceStop(v->main);
    alSourcei(v->main, AL_BUFFER, ALint(buffer));
    alSourcei(v->main, AL_LOOPING, v->loop ? AL_TRUE : AL_FALSE);
    alSourcePlay(v->main);
  }

  void playOneShot(VoiceId id, const AudioClip& clip, float volumeScale) override {
    Voice* v = find(id);
    ALuint buffer = v ? bufferFor(clip) : 0;
    if (!buffer) return;
    OneShot* shot = freeShot(*v);
    if (!shot) return;
    // Kept so that setVolume can recompute the gain while the shot plays: volume 0.5 with scale
    // 0.8 gives 0.4.
    shot->scale = volumeScale;
    alSourceStop(shot->source);
    alSourcei(shot->source, AL_BUFFER, ALint(buffer));
    alSourcef(shot->source, AL_GAIN, v->volume * volumeScale);
    alSourcePlay(shot->source);
  }

  void stop(VoiceId id) override {
    if (Voice* v = find(id)) {
      alSourceStop(v->main);
      for (auto& s : v->shots) alSourceStop(s.source);
    }
  }

  void setVolume(VoiceId id, float volume) override {
    if (Voice* v = find(id)) {
      v->volume = volume;
      alSourcef(v->main, AL_GAIN, volume);
      for (auto& s : v->shots) alSourcef(s.source, AL_GAIN, volume * s.scale);
    }
  }

  void setPitch(VoiceId id, float pitch) override {
    if (Voice* v = find(id)) {
      // The clamped value is stored as well as applied, so one-shot sources created later start
      // with it through applyPlacement.
      v->pitch = std::max(pitch, 0.f);
      eachSource(*v, [&](ALuint s) { alSourcef(s, AL_PITCH, v->pitch); });
    }
  }

  void setLoop(VoiceId id, bool loop) override {
    if (Voice* v = find(id)) {
      v->loop = loop;
      // Only the main source loops. A looping one-shot would never finish and so never become free
      // for reuse.
      alSourcei(v->main, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    }
  }

  void setSpatial(VoiceId id, bool spatial) override {
    if (Voice* v = find(id)) {
      v->spatial = spatial;
      eachSource(*v, [&](ALuint s) { applyPlacement(*v, s); });
    }
  }

  void setPosition(VoiceId id, glm::vec3 position) override {
    if (Voice* v = find(id)) {
      // Stored even while the voice is not spatial, so that setSpatial(true) can place it without
      // another setPosition.
      v->position = position;
      if (v->spatial) eachSource(*v, [&](ALuint s) { applyPlacement(*v, s); });
    }
  }

  void setListenerPose(const ListenerPose& pose) override {
    ALfloat p[3], f[3], u[3];
    toAl(pose.position, p);
    toAl(pose.forward, f);
    toAl(pose.up, u);
    // OpenAL takes the orientation as six floats, the forward vector followed by the up vector.
    ALfloat orientation[6] = {f[0], f[1], f[2], u[0], u[1], u[2]};
    alListenerfv(AL_POSITION, p);
    alListenerfv(AL_ORIENTATION, orientation);
  }

  void setListenerVolume(float volume) override { alListenerf(AL_GAIN, volume); }

  // Polls the connection until it is found broken. lost_ then ends the polling, so the message is
  // logged once rather than every update.
  void update() override {
    if (!canDetectLoss_ || lost_) return;
    ALCint connected = ALC_TRUE;
    alcGetIntegerv(device_, ALC_CONNECTED, 1, &connected);
    if (connected == ALC_FALSE) {
      lost_ = true;
      Log::info("AUDIO: sound device lost; playing silent");
    }
  }

 private:
  struct OneShot {
    ALuint source = 0;
    float scale = 1.f;
  };
  // Volume, pitch and placement are remembered here because one-shot sources are created on demand
  // and must take over the voice's current settings.
  struct Voice {
    ALuint main = 0;
    std::vector<OneShot> shots;
    // Counts the cuts made so far. Taken modulo the pool size it walks the slots in turn, so with
    // 8 shots the ninth cut returns to slot 0.
    std::size_t nextSteal = 0;
    float volume = 1.f;
    float pitch = 1.f;
    bool loop = false;
    bool spatial = false;
    glm::vec3 position{0.f};
  };
  struct Buffer {
    AudioClip clip;  // holds the key's clip alive, so its address cannot be reused
    // 0 marks a clip that OpenAL refused; play and playOneShot then return early.
    ALuint id = 0;
  };

  Voice* find(VoiceId id) {
    auto it = voices_.find(id);
    return it == voices_.end() ? nullptr : &it->second;
  }

  template <class F>
  void eachSource(Voice& v, F&& f) {
    f(v.main);
    for (auto& s : v.shots) f(s.source);
  }

  ALuint newSource() {
    // Clears any older error, so the check below reports on this alGenSources call alone.
    alGetError();
    ALuint s = 0;
    alGenSources(1, &s);
    if (alGetError() != AL_NO_ERROR) {
      if (!warnedNoSources_)
        Log::error("AUDIO: OpenAL has no more sources; further sounds stay silent");
      warnedNoSources_ = true;
      return 0;
    }
    alSourcef(s, AL_REFERENCE_DISTANCE, kReferenceDistance);
    alSourcef(s, AL_MAX_DISTANCE, kMaxDistance);
    alSourcef(s, AL_ROLLOFF_FACTOR, 1.f);
    return s;
  }

  // A voice that is not spatial sits at the origin relative to the listener, so it moves with the
  // listener and is neither panned nor attenuated by distance.
  void applyPlacement(const Voice& v, ALuint s) {
    alSourcef(s, AL_PITCH, v.pitch);
    alSourcei(s, AL_SOURCE_RELATIVE, v.spatial ? AL_FALSE : AL_TRUE);
    ALfloat p[3] = {0.f, 0.f, 0.f};
    if (v.spatial) toAl(v.position, p);
    alSourcefv(s, AL_POSITION, p);
  }

  // Prefers an idle source, then grows the pool, then cuts a busy one. The pointer is into
  // v.shots, so use it before the pool can grow again.
  OneShot* freeShot(Voice& v) {
    for (auto& s : v.shots) {
      ALint state = AL_STOPPED;
      alGetSourcei(s.source, AL_SOURCE_STATE, &state);
      if (state != AL_PLAYING) return &s;
    }
    if (v.shots.size() < kMaxOneShotsPerVoice) {
      ALuint source = newSource();
      // The new sound is dropped here; a busy shot is cut only once the pool is full.
      if (!source) return nullptr;
      applyPlacement(v, source);
      v.shots.push_back({source, 1.f});
      return &v.shots.back();
    }
    // All busy: cut the one started longest ago.
    OneShot& s = v.shots[v.nextSteal % v.shots.size()];
    v.nextSteal++;
    return &s;
  }

  void deleteSources(Voice& v) {
    eachSource(v, [](ALuint s) {
      alSourceStop(s);
      // Detaches the buffer, which stays in the cache for other voices and could not be deleted
      // while attached.
      alSourcei(s, AL_BUFFER, 0);
      alDeleteSources(1, &s);
    });
    v.shots.clear();
  }

  // Returns 0 for a null or empty clip, a sample rate of 0 or less, or a clip refused earlier. The
  // cache is keyed by the clip's address, so samples changed after the first upload are not heard.
  ALuint bufferFor(const AudioClip& clip) {
    if (!clip || clip->samples.empty() || clip->sampleRate <= 0) return 0;
    auto it = buffers_.find(clip.get());
    if (it != buffers_.end()) return it->second.id;
    alGetError();
    ALuint id = 0;
    alGenBuffers(1, &id);
    const auto& s = clip->samples;
    if (floatBuffers_) {
      alBufferData(id, AL_FORMAT_MONO_FLOAT32, s.data(), ALsizei(s.size() * sizeof(float)),
                   clip->sampleRate);
    } else {
      // Fallback to 16-bit samples. Clamping first keeps loud samples from overflowing: 0.5
      // becomes 16384, and both 1.0 and 1.7 become 32767.
      std::vector<ALshort> pcm(s.size());
      for (std::size_t i = 0; i < s.size(); ++i)
        pcm[i] = ALshort(std::lround(std::clamp(s[i], -1.f, 1.f) * 32767.f));
      alBufferData(id, AL_FORMAT_MONO16, pcm.data(), ALsizei(pcm.size() * sizeof(ALshort)),
                   clip->sampleRate);
    }
    // One check covers both creating the buffer and filling it, since OpenAL keeps the first error
    // until it is read.
    if (alGetError() != AL_NO_ERROR) {
      Log::error("AUDIO: OpenAL refused the samples of clip \"" + clip->name +
                 "\"; it stays silent");
      alDeleteBuffers(1, &id);
      buffers_.emplace(clip.get(), Buffer{clip, 0});  // do not retry every play
      return 0;
    }
    buffers_.emplace(clip.get(), Buffer{clip, id});
    return id;
  }

  ALCdevice* device_;
  ALCcontext* context_;
  bool floatBuffers_ = false;
  bool canDetectLoss_ = false;
  bool lost_ = false;
  bool warnedNoSources_ = false;
  VoiceId lastId_ = 0;
  std::unordered_map<VoiceId, Voice> voices_;
  std::unordered_map<const AudioClipData*, Buffer> buffers_;
};

std::string driversNote() {
  const char* drivers = std::getenv("ALSOFT_DRIVERS");
  return drivers && *drivers ? std::string("; ALSOFT_DRIVERS=") + drivers : std::string();
}

std::unique_ptr<AudioOutput> silent(const std::string& reason) {
  Log::info("AUDIO: no sound device (" + reason + driversNote() + "); playing silent");
  return makeNullOutput();
}

}  // namespace

std::unique_ptr<AudioOutput> makeOpenAlOutput(bool headless) {
  // Must come before the device is opened to have an effect. The last argument replaces a value
  // already in the environment.
  if (headless) setenv("ALSOFT_DRIVERS", "null", 1);
  ALCdevice* device = alcOpenDevice(nullptr);
  if (!device) return silent("OpenAL could not open a playback device");
  ALCcontext* context = alcCreateContext(device, nullptr);
  // Context creation and activation share this path, so the context may be null here; the device
  // is open either way and must be closed.
  if (!context || alcMakeContextCurrent(context) != ALC_TRUE) {
    if (context) alcDestroyContext(context);
    alcCloseDevice(device);
    return silent("OpenAL could not create a context on the device");
  }
  const ALCchar* name = alcGetString(device, ALC_DEVICE_SPECIFIER);
  Log::info(std::string("AUDIO: OpenAL output on \"") + (name ? name : "?") + "\"");
  // From here on the output owns the device and context, and its destructor releases both.
  return std::make_unique<OpenAlOutput>(device, context);
}

}  // namespace eng
