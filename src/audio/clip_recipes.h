/// The recipes of the procedural clips, as assets/audio/sounds.json and music.json give them: one
/// struct for each family of sound and one for a piece of music, with the strict readers that fill
/// them. Plain data; the synthesis that turns a recipe into samples is clip_synth.cpp and
/// music.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/json_reader.h"

namespace eng::synth {

/// What every sound effect gives: its name in the catalog (the key it stands under), its length
/// and the peak it is normalised to.
struct Recipe {
  std::string name;
  double seconds = 0;
  float peak = 0;
};

/// A click: a decaying tone and overtone, and a tick of high-passed noise.
struct Click : Recipe {
  std::uint32_t seed = 0;
  float toneHz, toneDecay, overtoneHz, overtoneGain, overtoneDecay;
  float tickHighPassHz, tickGain, tickDecay;
};

/// A rising arpeggio of `notes`, then the chord of them ringing out.
struct Jingle : Recipe {
  std::vector<float> notes;  ///< MIDI notes, `noteStep` seconds apart
  float noteStep, noteGain, noteAttack, noteDecay, chordGain, chordAttack, chordDecay, lowPassHz;
};

/// Two notes, the second from `secondAt` seconds, decaying.
struct Coin : Recipe {
  float notes[2];
  float secondAt, decay;
};

/// A hit of bent sheet metal: swept noise, a falling thump, ringing partials, debris bursts.
struct Crash : Recipe {
  std::uint32_t seed = 0;
  float crackleHighPassHz, bodySweepHz, bodySweepDecay, bodyFloorHz, bodyQ, bodyDecay, bodyGain;
  float thumpHz, thumpSweepHz, thumpSweepDecay, thumpGain, thumpDecay;
  std::vector<float> partialHz, partialDecay;  ///< the ring: [hz, decay] pairs
  float partialGain;
  std::vector<float> debrisAt;  ///< seconds after the hit
  float debrisGain, debrisDecay;
};

/// Clicks of a band-passed noise at each of `hits`, over a low thump.
struct GearShift : Recipe {
  std::uint32_t seed = 0;
  float clickHz, clickQ, clickGain;
  std::vector<float> hits;
  float hitDecay, thumpHz, thumpDecay, thumpGain;
};

/// Square-and-saw tones through a low-pass, gated.
struct Horn : Recipe {
  std::vector<float> tonesHz;
  float lowPassHz, attack, hold, release;
};

/// A gated tone with one overtone; made to loop.
struct Beep : Recipe {
  float toneHz, overtoneHz, overtoneGain, attack, hold, release;
};

/// An engine's firing-frequency tone with combustion noise; made to loop.
struct Engine : Recipe {
  std::uint32_t seed = 0;
  float firingHz, roughness;
};

/// A starter cranking until `catchAt`, then the engine flaring up and settling to idle.
struct EngineStart : Recipe {
  std::uint32_t seed = 0;
  float catchAt, crankFadeOut, strokeHz, whineHz, idleHz, flareHz, flareRise, flareDecay;
};

/// A squealing tone whose pitch wobbles, over band-passed noise; made to loop (the skid).
struct Squeal : Recipe {
  std::uint32_t seed = 0;
  float noiseBandHz, noiseQ, noiseGain, squealHz, squealGain, wobbleHz, wobbleRate;
};

/// A brake's squeal: the same, gated, as a one-shot.
struct BrakeSqueal : Squeal {
  float attack, hold, release;
};

/// A low rumble with a drifting whistle; made to loop.
struct Wind : Recipe {
  std::uint32_t seed = 0;
  float rumbleLowPassHz, rumbleGain, whistleHz, whistleDrift, whistleQ, whistleGain;
};

/// A whoosh: noise through a band sweeping up while the level swells and fades.
struct Boost : Recipe {
  std::uint32_t seed = 0;
  float sweepFromHz, sweepOctavesPerS, bandQ, swellSeconds, decay;
};

/// A spool-up whistle, then the blow-off valve's burst of air at `blowAt`.
struct Turbo : Recipe {
  std::uint32_t seed = 0;
  float blowAt, whistleFromHz, whistleRiseHz, whistleFadeOut;
  float noiseHighPassHz, blowGain, blowAttack, blowDecay;
};

void read(JsonObject& o, Click& r);
void read(JsonObject& o, Jingle& r);
void read(JsonObject& o, Coin& r);
void read(JsonObject& o, Crash& r);
void read(JsonObject& o, GearShift& r);
void read(JsonObject& o, Horn& r);
void read(JsonObject& o, Beep& r);
void read(JsonObject& o, Engine& r);
void read(JsonObject& o, EngineStart& r);
void read(JsonObject& o, Squeal& r);
void read(JsonObject& o, BrakeSqueal& r);
void read(JsonObject& o, Wind& r);
void read(JsonObject& o, Boost& r);
void read(JsonObject& o, Turbo& r);

// ---- Music

struct Chord {
  int bass;      ///< MIDI note of the bass root
  int voice[4];  ///< MIDI notes of the comping voicing, low to high
};

enum class Comp { Keys, Pad };

/// A piece of music as a short pattern score. Lanes hold one character per 16th step, written in
/// bars of 16; a lane shorter than the piece repeats, an empty one is silent. Drums: 'x' hit, 'o'
/// soft hit, '.' rest. Bass: '1' root, '5' fifth, '8' octave, '-' holds the previous note. Comp:
/// 'x' plays the chord, '-' holds. Arp: '0'-'7' picks a voicing note ('4'-'7' an octave up).
/// Melody: '1'-'9' scale degrees above `keyRoot`, '-' holds.
struct Song {
  std::string name;
  float bpm = 0;
  int bars = 0;
  int keyRoot = 0;
  bool minor = false;
  std::vector<Chord> chords;  ///< one per bar, repeating
  std::string kick, snare, hat, openHat, bass, comp, arp, melody;
  Comp compSound = Comp::Keys;
  bool padBed = false;  ///< a soft pad holding each bar's chord under everything
  float swing = 0;      ///< delay of odd 16ths, as a fraction of a step
  std::uint32_t seed = 0;
};

/// A piece from its object in music.json; the caller names it.
void read(JsonObject& o, Song& song);

/// Length of a piece in seconds as composed: bars x 4 beats x 60 / tempo.
double composedSeconds(const Song& song);

}  // namespace eng::synth
