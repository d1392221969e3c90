/// The silent backend for headless runs and machines without a sound device: it hands out voice
/// ids and accepts every call, so the audio model behaves as with a real device.
#pragma once

#include <memory>

#include "engine/audio_output.h"

namespace eng {

std::unique_ptr<AudioOutput> makeNullOutput();

}  // namespace eng
