/// The audio backends and the clip catalog, as the host wires them into an engine: the OpenAL Soft
/// output, the silent null output and the synthesized clips. Implemented in src/audio/; the outputs
/// returned belong to the caller, who hands them to EngineHost::setAudioOutput.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/host/audio_output.h"

namespace eng {

class Audio;

/// Opens the default OpenAL device. With `headless`, OpenAL Soft is told to use its null driver
/// (ALSOFT_DRIVERS=null) first. Without a usable device it logs one line
/// ("AUDIO: no sound device (...); playing silent") and returns the null output, never null.
/// One OpenAL output may exist at a time (it owns the process's current OpenAL context). Does not
/// support: pitch below 0 (clamped), more than 8 overlapping one-shots per voice (the oldest is
/// cut), stereo clips.
std::unique_ptr<AudioOutput> makeOpenAlOutput(bool headless = false);

/// The silent backend for headless runs and machines without a sound device: it hands out voice
/// ids and accepts every call, so the audio model behaves as with a real device.
std::unique_ptr<AudioOutput> makeNullOutput();

/// When the music pieces are synthesized: on threads of their own from the start (a window,
/// which plays them), or each on the thread that first looks it up (a headless run, which may
/// never play one: synthesizing all of them costs more CPU than minutes of headless play).
enum class MusicSynthesis { Background, OnFirstUse };

/// Reads the clip catalog of `assetsDir` (audio/sounds.json and audio/music.json), synthesizes its
/// sound effects (in parallel where threads are available) and adds them to the clip library; the
/// music follows as `music` says. Logs one line with the time it took. A refused catalog adds no
/// clip and logs one "AUDIO:" line naming the file and the key: false.
bool installClips(Audio& audio, const std::filesystem::path& assetsDir,
                  MusicSynthesis music = MusicSynthesis::Background);

}  // namespace eng
