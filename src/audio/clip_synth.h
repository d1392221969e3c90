/// Procedural clips: one function per family of sounds, and the catalog that installClips()
/// (platform/host/audio_backends.h) synthesizes at start-up. Every function is deterministic and
/// thread-safe (no shared state), so installClips() renders the catalog in parallel. The clips
/// returned are immutable and shared.
#pragma once

#include <span>
#include <string_view>

#include "platform/audio_clip.h"

namespace eng {

/// Every clip is rendered at this rate: half the CD rate halves the start-up cost, and nothing
/// in the catalog needs content above 11 kHz.
inline constexpr int kClipSampleRate = 22050;

struct ClipSpec {
  std::string_view name;
  AudioClip (*make)();
  bool loops;  ///< made to repeat seamlessly when played with loop on
};

/// All clips of the game, in a stable order; names are those of clip_names in platform/audio.h.
std::span<const ClipSpec> clipCatalog();

namespace synth {

// Interface sounds and jingles.
AudioClip click();
AudioClip winJingle();
AudioClip coin();

// Impacts and mechanics.
AudioClip crash();
AudioClip gearShift();

// Vehicle signals.
AudioClip horn();
AudioClip reverseBeep();  ///< loop: one beep and one pause per second

/// Engine tone loops. Pitch 1.0 of engine_loop is a firing frequency of 60 Hz (about 1800 rpm
/// for four cylinders); engine_idle fires at 30 Hz, rougher. Vehicle code varies the source's
/// pitch with engine speed.
AudioClip engineLoop();
AudioClip engineIdle();
AudioClip engineStart();

// Tyres and brakes.
AudioClip skid();  ///< loop
AudioClip brakeSqueal();

// Air.
AudioClip wind();  ///< loop
AudioClip boost();
AudioClip turbo();

/// Music loops; every piece is a whole number of bars and repeats without a seam.
AudioClip musicMenu();
AudioClip musicGarage();
AudioClip musicGameplay();
AudioClip musicShowcaseA();
AudioClip musicShowcaseB();

/// Length of a music piece in seconds as composed (bars x beats x 60 / tempo); 0 for a name that
/// is not a music piece.
double musicLength(std::string_view name);

}  // namespace synth
}  // namespace eng
