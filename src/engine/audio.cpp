#include "platform/audio.h"

#include <algorithm>

#include "engine/audio_output.h"

namespace eng {

Audio::Audio() = default;
Audio::~Audio() = default;

void Audio::setListenerVolume(float v) { listenerVolume_ = std::clamp(v, 0.f, 1.f); }

void Audio::addClip(AudioClip clip) {
  if (clip) clips_[clip->name] = std::move(clip);
}

AudioClip Audio::clip(std::string_view name) const {
  auto it = clips_.find(name);
  return it == clips_.end() ? nullptr : it->second;
}

void Audio::setOutput(std::unique_ptr<AudioOutput> output) { output_ = std::move(output); }

}  // namespace eng
