/// The OpenAL Soft backend. One OpenAL output may exist at a time (it owns the process's current
/// OpenAL context). Does not support: pitch below 0 (clamped), more than 8 overlapping one-shots
/// per voice (the oldest is cut), stereo clips.
#pragma once

#include <memory>

#include "engine/audio_output.h"

namespace eng {

/// Opens the default OpenAL device. With `headless`, OpenAL Soft is told to use its null driver
/// (ALSOFT_DRIVERS=null) first. Without a usable device it logs one line
/// ("AUDIO: no sound device (...); playing silent") and returns the null output, never null.
std::unique_ptr<AudioOutput> makeOpenAlOutput(bool headless = false);

}  // namespace eng
