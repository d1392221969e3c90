/// Procedural clips: the catalog that installClips() (platform/host/audio_backends.h) synthesizes
/// at start-up, as assets/audio/sounds.json and music.json describe it, and one synthesis for each
/// family of sound. Every synthesis is deterministic and thread-safe (no shared state), so
/// installClips() renders the catalog in parallel. The clips returned are immutable and shared.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "audio/clip_recipes.h"
#include "platform/audio_clip.h"

namespace eng {

/// Every clip is rendered at this rate: half the CD rate halves the start-up cost, and nothing
/// in the catalog needs content above 11 kHz.
inline constexpr int kClipSampleRate = 22050;

struct ClipSpec {
  std::string name;
  bool loops;              ///< made to repeat seamlessly when played with loop on
  double composedSeconds;  ///< music: its length as composed; 0 for a sound effect
  std::function<AudioClip()> make;
};

/// All clips of the game, by name: the sound effects of <assetsDir>/audio/sounds.json, then the
/// music of <assetsDir>/audio/music.json; a file the folder does not have comes from the stock
/// assets folder (findAssetsDir without --assets). Nullopt, with "<file>: <key path>: <problem>"
/// in `error`, when either file is refused; names are those of clip_names in platform/audio.h.
std::optional<std::vector<ClipSpec>> loadClipCatalog(const std::filesystem::path& assetsDir,
                                                     std::string& error);

namespace synth {

// Interface sounds and jingles.
AudioClip click(const Click& recipe);
AudioClip jingle(const Jingle& recipe);
AudioClip coin(const Coin& recipe);

// Impacts and mechanics.
AudioClip crash(const Crash& recipe);
AudioClip gearShift(const GearShift& recipe);

// Vehicle signals.
AudioClip horn(const Horn& recipe);
AudioClip beep(const Beep& recipe);  ///< loop

/// An engine tone loop. Pitch 1.0 is the recipe's firing frequency; vehicle code varies the
/// source's pitch with engine speed.
AudioClip engine(const Engine& recipe);
AudioClip engineStart(const EngineStart& recipe);

// Tyres and brakes.
AudioClip skid(const Squeal& recipe);  ///< loop
AudioClip brakeSqueal(const BrakeSqueal& recipe);

// Air.
AudioClip wind(const Wind& recipe);  ///< loop
AudioClip boost(const Boost& recipe);
AudioClip turbo(const Turbo& recipe);

/// A music loop; every piece is a whole number of bars and repeats without a seam.
AudioClip music(const Song& song);

}  // namespace synth
}  // namespace eng
