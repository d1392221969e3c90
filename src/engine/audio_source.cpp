/*
 * Plays one main clip plus overlapping one-shots through a backend voice, and passes the
 * listener's pose to the audio system. A source keeps its own playback clock, head_, so
 * isPlaying() and time() answer even without a voice. bind() has to come before any playing, as it
 * supplies the clock and the audio system; the voice is created on first use and then receives all
 * settings. Setters store the value first and forward it only if a voice exists.
 */
#include "platform/audio_source.h"

#include <algorithm>
#include <cmath>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/field_codec.h"
#include "platform/host/audio_output.h"
#include "platform/object.h"

namespace eng {

void AudioSource::reflect(TypeBuilder<AudioSource>& t) {
  t.field("clip", &AudioSource::clip_)
      .field("volume", &AudioSource::volume_)
      .field("pitch", &AudioSource::pitch_)
      .field("loop", &AudioSource::loop_)
      .field("playOnAwake", &AudioSource::playOnAwake_)
      .field("spatial", &AudioSource::spatial_)
      .op("Play", &AudioSource::play)
      .op("Stop", &AudioSource::stop);
}

AudioSource::~AudioSource() {
  releaseVoice();
  if (audio_) audio_->detach(this);
}

// Called only once the source sits on an object (awake, enable, or after isActiveAndEnabled()).
bool AudioSource::bind() {
  // Later calls change nothing, so the clock starts at the first bind and is not reset by enabling
  // again.
  if (audio_) return true;
  audio_ = &engine().audio();
  time_ = &engine().time();
  clockAt_ = time_->realtimeSinceStartup();
  audio_->attach(this);
  return true;
}

void AudioSource::awake() {
  // Scene data writes the fields directly; bring them into range once.
  volume_ = std::clamp(volume_, 0.f, 1.f);
  pitch_ = std::clamp(pitch_, 0.f, kMaxPitch);
  bind();
}

void AudioSource::onEnable() {
  bind();
  if (playOnAwake_ && clip_) play();
}

void AudioSource::onDisable() {
  stop();
}

void AudioSource::onDestroy() {
  // The voice has to go first, as releaseVoice() reaches the backend through audio_. Clearing
  // audio_ afterwards turns the destructor's cleanup into a no-op.
  releaseVoice();
  if (audio_) audio_->detach(this);
  audio_ = nullptr;
}

void AudioSource::lateUpdate() {
  pushPosition();
}

double AudioSource::clipLength() const {
  return clip_ ? double(clip_->length()) : 0.0;
}

// Position in clip seconds, which pass faster or slower with pitch: head_ 2 and pitch 1.5 give 8
// after 4 real seconds. Before bind() there is no clock and the head stands still.
double AudioSource::sourceNow() const {
  if (!time_) return head_;
  return head_ + double(pitch_) * (time_->realtimeSinceStartup() - clockAt_);
}

// Folds the time since clockAt_ into head_ at the present pitch. head_ must be updated first,
// because sourceNow() still needs the old clockAt_.
void AudioSource::advance() {
  head_ = sourceNow();
  if (time_) clockAt_ = time_->realtimeSinceStartup();
}

void AudioSource::setClip(AudioClip clip) {
  if (clip == clip_) return;
  // stop() also cuts one-shots; if the main clip is not playing, they run on through the change.
  if (mainPlaying_) stop();
  clip_ = std::move(clip);
}

void AudioSource::setVolume(float v) {
  volume_ = std::clamp(v, 0.f, 1.f);
  if (voice_) audio_->output()->setVolume(voice_, volume_);
}

void AudioSource::setPitch(float p) {
  advance();  // the head so far ran at the old pitch
  pitch_ = std::clamp(p, 0.f, kMaxPitch);
  if (voice_) audio_->output()->setPitch(voice_, pitch_);
}

void AudioSource::setLoop(bool on) {
  if (loop_ && !on && mainPlaying_ && clipLength() > 0.0) {
    // The pass under way becomes the last one.
    advance();
    // With a 2 s clip started at 1 and the head at 6, two passes are complete, so the start moves
    // to 5 and the clip ends at 7.
    double passes = std::floor((head_ - mainStart_) / clipLength());
    mainStart_ += passes * clipLength();
  }
  loop_ = on;
  if (voice_) audio_->output()->setLoop(voice_, loop_);
}

void AudioSource::setSpatial(bool on) {
  spatial_ = on;
  if (voice_) {
    audio_->output()->setSpatial(voice_, spatial_);
    pushPosition();
  }
}

// The playback state is set before a voice is sought, so a source without a voice still reports
// playing for the clip's length.
void AudioSource::play() {
  if (!clip_ || !isActiveAndEnabled() || !bind()) return;
  advance();
  mainPlaying_ = true;
  mainStart_ = head_;
  if (ensureVoice()) audio_->output()->play(voice_, clip_);
}

void AudioSource::playOneShot(const AudioClip& clip, float volumeScale) {
  if (!clip || !isActiveAndEnabled() || !bind()) return;
  advance();
  // Keeps the latest end of all one-shots: at head 1, a 3 s clip sets 4, and a 0.5 s clip started
  // right after does not shorten it. Being in head time, the end follows later pitch changes.
  oneShotsEnd_ = std::max(oneShotsEnd_, head_ + double(clip->length()));
  if (ensureVoice()) audio_->output()->playOneShot(voice_, clip, std::clamp(volumeScale, 0.f, 1.f));
}

void AudioSource::stop() {
  advance();
  mainPlaying_ = false;
  // Pulls a pending end back to now but leaves one already past alone. The voice itself is kept
  // for the next play.
  oneShotsEnd_ = std::min(oneShotsEnd_, head_);
  if (voice_) audio_->output()->stop(voice_);
}

bool AudioSource::isPlaying() const {
  double now = sourceNow();
  // A clip of length 0 never counts as playing, not even when looped.
  bool main = mainPlaying_ && clipLength() > 0.0 && (loop_ || now < mainStart_ + clipLength());
  return main || now < oneShotsEnd_;
}

// Position within the current pass, and 0 once a clip without loop has run out.
float AudioSource::time() const {
  double len = clipLength();
  if (!mainPlaying_ || len <= 0.0) return 0.f;
  double t = sourceNow() - mainStart_;
  if (loop_) return float(std::fmod(t, len));
  return t < len ? float(t) : 0.f;
}

// Id 0 stands for no voice. A new voice knows none of the source's settings, so they are all
// pushed before the caller plays on it.
bool AudioSource::ensureVoice() {
  if (voice_) return true;
  AudioOutput* out = audio_ ? audio_->output() : nullptr;
  if (!out) return false;
  voice_ = out->createVoice();
  if (voice_) pushAll();
  return voice_ != 0;
}

void AudioSource::pushAll() {
  AudioOutput* out = audio_->output();
  out->setVolume(voice_, volume_);
  out->setPitch(voice_, pitch_);
  out->setLoop(voice_, loop_);
  out->setSpatial(voice_, spatial_);
  if (spatial_) out->setPosition(voice_, transform().position());
}

void AudioSource::pushPosition() {
  if (voice_ && spatial_) audio_->output()->setPosition(voice_, transform().position());
}

void AudioSource::releaseVoice() {
  if (voice_ && audio_ && audio_->output()) audio_->output()->destroyVoice(voice_);
  voice_ = 0;
}

// Only a looping clip is started again, from its beginning, so mainStart_ moves to now to keep
// time() in step with what is heard.
void AudioSource::outputChanged() {
  voice_ = 0;  // the old backend and its voices are gone
  if (mainPlaying_ && loop_ && isActiveAndEnabled() && ensureVoice()) {
    mainStart_ = sourceNow();
    audio_->output()->play(voice_, clip_);
  }
}

// ---------------------------------------------------------------------------------------------

void AudioListener::reflect(TypeBuilder<AudioListener>&) {}

AudioListener::~AudioListener() {
  if (audio_) audio_->clearListener(this);
}

void AudioListener::onEnable() {
  audio_ = &engine().audio();
  audio_->setListener(this);
  // Sends the pose at once, so sounds in this frame need not wait for lateUpdate().
  pushPose();
}

void AudioListener::onDisable() {
  if (audio_) audio_->clearListener(this);
}

void AudioListener::lateUpdate() {
  if (!audio_) return;
  // When the listener in charge went away, an enabled one takes over.
  if (!audio_->listener()) audio_->setListener(this);
  if (audio_->listener() == this) pushPose();
}

void AudioListener::pushPose() {
  if (!audio_) return;
  const Transform& t = transform();
  audio_->setListenerPose(t.position(), t.forward(), t.up());
}

void registerAudioComponents(Registry& registry) {
  registry.add<AudioSource>("AudioSource");
  registry.add<AudioListener>("AudioListener");
}

}  // namespace eng
