/*
 * Holds the named clips, the sources and the one listener, and connects them to an audio backend
 * that may be absent or replaced at run time. A clip is either ready or pending as a future, and
 * looking up a pending one waits for it. Volume and listener pose are remembered here, so a new
 * output starts with the current values. Sources and the listener are raw pointers that are not
 * owned: they register and remove themselves, and the destructor cuts the links that remain.
 */
#include "platform/audio.h"

#include <algorithm>

#include "platform/audio_source.h"
#include "platform/host/audio_output.h"
#include "platform/log.h"

namespace eng {

Audio::Audio() = default;

Audio::~Audio() {
  // Sources normally leave before the model (the engine destroys scenes first); any that remain
  // must not reach back into a dead model.
  for (AudioSource* s : sources_) {
    // releaseVoice() reaches the output through audio_, so the pointer is cleared only afterwards.
    s->releaseVoice();
    s->audio_ = nullptr;
  }
  if (listener_) listener_->audio_ = nullptr;
  if (output_ && globalVoice_) output_->destroyVoice(globalVoice_);
}

void Audio::setListenerVolume(float v) {
  listenerVolume_ = std::clamp(v, 0.f, 1.f);
  if (output_) output_->setListenerVolume(listenerVolume_);
}

void Audio::addClip(AudioClip clip) {
  if (!clip || clip->name.empty()) {
    Log::error("AUDIO: a clip without a name was not added; give every clip a name");
    return;
  }
  // A name lives in only one of the two maps; the clip added last wins.
  if (auto it = pending_.find(clip->name); it != pending_.end()) pending_.erase(it);
  clips_[clip->name] = std::move(clip);
}

void Audio::addPendingClip(std::string name, std::shared_future<AudioClip> clip) {
  if (name.empty() || !clip.valid()) {
    Log::error("AUDIO: a pending clip without a name or a result was not added");
    return;
  }
  clips_.erase(name);
  pending_[std::move(name)] = std::move(clip);
}

namespace {
// Blocks until the result is there. get() rethrows what the producer threw; a failure turns into a
// log line and a null clip.
AudioClip awaitClip(std::string_view name, const std::shared_future<AudioClip>& pending) {
  try {
    AudioClip c = pending.get();
    if (!c) Log::error("AUDIO: clip \"" + std::string(name) + "\" came out empty; it stays silent");
    return c;
  } catch (const std::exception& e) {
    Log::error("AUDIO: clip \"" + std::string(name) + "\" failed to synthesize (" + e.what() + ")");
    return nullptr;
  }
}
}  // namespace

AudioClip Audio::clip(std::string_view name) const {
  if (auto it = clips_.find(name); it != clips_.end()) return it->second;
  if (auto it = pending_.find(name); it != pending_.end()) return awaitClip(name, it->second);
  return nullptr;
}

std::vector<std::string> Audio::clipNames() const {
  std::vector<std::string> names;
  names.reserve(clips_.size() + pending_.size());
  for (auto& [name, clip] : clips_) names.push_back(name);
  for (auto& [name, clip] : pending_) names.push_back(name);
  std::sort(names.begin(), names.end());
  return names;
}

std::size_t Audio::waitForClips() {
  auto pending = std::move(pending_);
  // A moved-from map has an unspecified state, so it is cleared explicitly. Clips that fail below
  // are dropped, and their names with them.
  pending_.clear();
  for (auto& [name, future] : pending)
    if (AudioClip c = awaitClip(name, future)) clips_[name] = std::move(c);
  return clips_.size();
}

void Audio::setOutput(std::unique_ptr<AudioOutput> output) {
  // Voices belong to the old output and have to be destroyed before it is replaced.
  for (AudioSource* s : sources_) s->releaseVoice();
  if (output_ && globalVoice_) output_->destroyVoice(globalVoice_);
  globalVoice_ = 0;
  output_ = std::move(output);
  if (!output_) return;
  output_->setListenerVolume(listenerVolume_);
  pushListener();
  // Runs last, so sources that restart find the volume and listener pose already set.
  for (AudioSource* s : sources_) s->outputChanged();
}

void Audio::playOneShot(const AudioClip& clip, float volume) {
  if (!output_ || !clip) return;
  if (!globalVoice_) globalVoice_ = output_->createVoice();
  output_->playOneShot(globalVoice_, clip, std::clamp(volume, 0.f, 1.f));
}

void Audio::update() {
  if (!output_) return;
  for (AudioSource* s : sources_) s->pushPosition();
  if (listener_) listener_->pushPose();
  output_->update();
}

void Audio::attach(AudioSource* source) {
  if (std::find(sources_.begin(), sources_.end(), source) == sources_.end())
    sources_.push_back(source);
}

void Audio::detach(AudioSource* source) {
  std::erase(sources_, source);
}

void Audio::setListener(AudioListener* listener) {
  listener_ = listener;
}

void Audio::clearListener(AudioListener* listener) {
  // A listener that leaves late must not remove the one that has since replaced it.
  if (listener_ == listener) listener_ = nullptr;
}

void Audio::setListenerPose(glm::vec3 position, glm::vec3 forward, glm::vec3 up) {
  listenerPosition_ = position;
  listenerForward_ = forward;
  listenerUp_ = up;
  pushListener();
}

void Audio::pushListener() {
  if (output_) output_->setListenerPose({listenerPosition_, listenerForward_, listenerUp_});
}

}  // namespace eng
