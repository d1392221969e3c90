/*
 * Stands in for a device by ignoring each playback call; creating voices is the one operation that
 * keeps state, a running id counter.
 */
#include "platform/host/audio_backends.h"

namespace eng {
namespace {

class NullOutput final : public AudioOutput {
 public:
  const char* name() const override { return "null"; }
  // Ids count up from 1. If the increment lands on 0 after a wrap, the second one steps past it,
  // so 0 is never handed out.
  VoiceId createVoice() override { return ++lastVoice_ ? lastVoice_ : ++lastVoice_; }
  void destroyVoice(VoiceId) override {}
  void play(VoiceId, const AudioClip&) override {}
  void playOneShot(VoiceId, const AudioClip&, float) override {}
  void stop(VoiceId) override {}
  void setVolume(VoiceId, float) override {}
  void setPitch(VoiceId, float) override {}
  void setLoop(VoiceId, bool) override {}
  void setSpatial(VoiceId, bool) override {}
  void setPosition(VoiceId, glm::vec3) override {}
  void setListenerPose(const ListenerPose&) override {}
  void setListenerVolume(float) override {}
  void update() override {}

 private:
  VoiceId lastVoice_ = 0;
};

}  // namespace

std::unique_ptr<AudioOutput> makeNullOutput() {
  return std::make_unique<NullOutput>();
}

}  // namespace eng
