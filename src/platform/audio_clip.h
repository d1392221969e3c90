/// A sound clip: mono float samples at a sample rate. Clips are synthesized at start-up and shared
/// read-only; an AudioClip may be held for as long as needed.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace eng {

struct AudioClipData {
  std::string name;
  int sampleRate = 44100;
  std::vector<float> samples;  ///< mono, -1..1
  float length() const { return sampleRate > 0 ? float(samples.size()) / float(sampleRate) : 0.f; }
};

using AudioClip = std::shared_ptr<const AudioClipData>;

}  // namespace eng
