/*
 * Fills the recipe structs from JSON, with one read() overload per struct, picked by the type the
 * caller passes. The overloads for sound effects read the shared fields first and then the rest
 * grouped by unit, so a field's limits come from the group it is listed in. Song has a layout of
 * its own, with chords and step lanes and no stored length; composedSeconds() works that out from
 * its bars and tempo.
 */
#include "audio/clip_recipes.h"

#include <initializer_list>
#include <string_view>
#include <utility>

namespace eng::synth {
namespace {

// Every field of a recipe is required: a recipe is read whole, or not at all.
constexpr JsonRange kSeconds{0, 60, true};
constexpr JsonRange kTime{0, 60};  // an onset may be the start itself
constexpr JsonRange kHz{0, 20000, true};
// A gain may be zero, while a frequency, a duration or the peak has to lie above it.
constexpr JsonRange kGain{0, 100};
constexpr JsonRange kPeak{0, 1, true};
constexpr JsonRange kFactor{0, 100, true};  // filter Q, octaves a second
constexpr JsonRange kNote{0, 127};

// Fields of one unit: each required, each in `range`.
template <class R>
void numbers(JsonObject& o, R& r, JsonRange range,
             std::initializer_list<std::pair<std::string_view, float R::*>> fields) {
  // The member pointer says where each value goes, so only float fields can be listed in a group;
  // seeds, lists and the common fields have readers of their own. A new field needs its key and
  // its pointer in the group whose range suits it.
  for (auto [key, member] : fields) r.*member = o.required(key).decimal(range);
}

// The upper limit is the largest 32-bit value, so the cast loses nothing.
std::uint32_t seed(JsonObject& o) {
  return static_cast<std::uint32_t>(o.required("seed").whole(0, UINT32_MAX));
}
std::vector<float> list(JsonObject& o, std::string_view key, JsonRange range) {
  std::vector<float> out;
  // A list holds 1 to 64 entries, so the synthesis gets at least one, and each entry is held to
  // the range by itself.
  for (const JsonValue& v : o.required(key).items(1, 64)) out.push_back(v.decimal(range));
  return out;
}

void readCommon(JsonObject& o, Recipe& r) {
  r.seconds = o.required("seconds").number(kSeconds);
  r.peak = o.required("peak").decimal(kPeak);
}

// A lane in bars of 16 steps, each step one of `steps`.
std::string lane(JsonObject& lanes, std::string_view key, std::string_view steps) {
  // The bars are joined into one string without separators: step s of bar b, both counted from 0,
  // stands at 16 * b + s, so the third step of the second bar is at index 18. A lane may have no
  // bars at all, which gives an empty string.
  std::string out;
  for (const JsonValue& bar : lanes.required(key).items(0, 64)) {
    const std::string text = bar.text();
    // Each bar has to fill exactly 16 places; a shorter or longer one would shift the steps of the
    // bars after it.
    if (text.size() != 16) bar.refuse("a bar is 16 steps, got " + std::to_string(text.size()));
    // The message counts steps from 1, so a wrong character at i = 4 is reported as step 5.
    for (std::size_t i = 0; i < text.size(); ++i)
      if (steps.find(text[i]) == std::string_view::npos)
        bar.refuse("step " + std::to_string(i + 1) + " is '" + text.substr(i, 1) +
                   "'; this lane's steps are " + std::string(steps));
    out += text;
  }
  return out;
}

}  // namespace

void read(JsonObject& o, Click& r) {
  readCommon(o, r);
  r.seed = seed(o);
  numbers(o, r, kHz,
          {{"toneHz", &Click::toneHz},
           {"overtoneHz", &Click::overtoneHz},
           {"tickHighPassHz", &Click::tickHighPassHz}});
  numbers(o, r, kSeconds,
          {{"toneDecay", &Click::toneDecay},
           {"overtoneDecay", &Click::overtoneDecay},
           {"tickDecay", &Click::tickDecay}});
  numbers(o, r, kGain, {{"overtoneGain", &Click::overtoneGain}, {"tickGain", &Click::tickGain}});
}

void read(JsonObject& o, Jingle& r) {
  readCommon(o, r);
  // These notes, like those of Coin, are decimals and may fall between two whole note numbers; the
  // notes of a Song are whole.
  r.notes = list(o, "notes", kNote);
  numbers(o, r, kHz, {{"lowPassHz", &Jingle::lowPassHz}});
  numbers(o, r, kSeconds,
          {{"noteStep", &Jingle::noteStep},
           {"noteAttack", &Jingle::noteAttack},
           {"noteDecay", &Jingle::noteDecay},
           {"chordAttack", &Jingle::chordAttack},
           {"chordDecay", &Jingle::chordDecay}});
  numbers(o, r, kGain, {{"noteGain", &Jingle::noteGain}, {"chordGain", &Jingle::chordGain}});
}

void read(JsonObject& o, Coin& r) {
  readCommon(o, r);
  // The field has room for a fixed two notes, so the count is passed along instead of going
  // through list().
  o.required("notes").decimals(r.notes, 2, kNote);
  // secondAt is an onset but takes the range of the durations, so 0 is refused; catchAt and blowAt
  // are read the same way.
  numbers(o, r, kSeconds, {{"secondAt", &Coin::secondAt}, {"decay", &Coin::decay}});
}

void read(JsonObject& o, Crash& r) {
  readCommon(o, r);
  r.seed = seed(o);
  numbers(o, r, kHz,
          {{"crackleHighPassHz", &Crash::crackleHighPassHz},
           {"bodySweepHz", &Crash::bodySweepHz},
           {"bodyFloorHz", &Crash::bodyFloorHz},
           {"thumpHz", &Crash::thumpHz},
           {"thumpSweepHz", &Crash::thumpSweepHz}});
  numbers(o, r, kSeconds,
          {{"bodySweepDecay", &Crash::bodySweepDecay},
           {"bodyDecay", &Crash::bodyDecay},
           {"thumpSweepDecay", &Crash::thumpSweepDecay},
           {"thumpDecay", &Crash::thumpDecay},
           {"debrisDecay", &Crash::debrisDecay}});
  numbers(o, r, kGain,
          {{"bodyGain", &Crash::bodyGain},
           {"thumpGain", &Crash::thumpGain},
           {"partialGain", &Crash::partialGain},
           {"debrisGain", &Crash::debrisGain}});
  numbers(o, r, kFactor, {{"bodyQ", &Crash::bodyQ}});
  // Each partial is a pair of frequency and decay, split here into two parallel lists. Both are
  // appended in the same pass, so partialHz[i] and partialDecay[i] belong together and the lists
  // stay equally long.
  for (const JsonValue& partial : o.required("partials").items(1, 16)) {
    float hzAndDecay[2];
    partial.decimals(hzAndDecay, 2, {0, 20000, true});
    r.partialHz.push_back(hzAndDecay[0]);
    r.partialDecay.push_back(hzAndDecay[1]);
  }
  // Onsets use kTime, so a piece of debris may sound at 0, the very start of the clip; the same
  // holds for the hits of a GearShift.
  r.debrisAt = list(o, "debrisAt", kTime);
}

void read(JsonObject& o, GearShift& r) {
  readCommon(o, r);
  r.seed = seed(o);
  r.hits = list(o, "hits", kTime);
  numbers(o, r, kHz, {{"clickHz", &GearShift::clickHz}, {"thumpHz", &GearShift::thumpHz}});
  numbers(o, r, kSeconds,
          {{"hitDecay", &GearShift::hitDecay}, {"thumpDecay", &GearShift::thumpDecay}});
  numbers(o, r, kGain,
          {{"clickGain", &GearShift::clickGain}, {"thumpGain", &GearShift::thumpGain}});
  numbers(o, r, kFactor, {{"clickQ", &GearShift::clickQ}});
}

void read(JsonObject& o, Horn& r) {
  readCommon(o, r);
  r.tonesHz = list(o, "tonesHz", kHz);
  numbers(o, r, kHz, {{"lowPassHz", &Horn::lowPassHz}});
  numbers(o, r, kSeconds,
          {{"attack", &Horn::attack}, {"hold", &Horn::hold}, {"release", &Horn::release}});
}

void read(JsonObject& o, Beep& r) {
  readCommon(o, r);
  numbers(o, r, kHz, {{"toneHz", &Beep::toneHz}, {"overtoneHz", &Beep::overtoneHz}});
  numbers(o, r, kGain, {{"overtoneGain", &Beep::overtoneGain}});
  numbers(o, r, kSeconds,
          {{"attack", &Beep::attack}, {"hold", &Beep::hold}, {"release", &Beep::release}});
}

void read(JsonObject& o, Engine& r) {
  readCommon(o, r);
  r.seed = seed(o);
  numbers(o, r, kHz, {{"firingHz", &Engine::firingHz}});
  numbers(o, r, kGain, {{"roughness", &Engine::roughness}});
}

void read(JsonObject& o, EngineStart& r) {
  readCommon(o, r);
  r.seed = seed(o);
  numbers(o, r, kHz,
          {{"strokeHz", &EngineStart::strokeHz},
           {"whineHz", &EngineStart::whineHz},
           {"idleHz", &EngineStart::idleHz},
           {"flareHz", &EngineStart::flareHz}});
  numbers(o, r, kSeconds,
          {{"catchAt", &EngineStart::catchAt},
           {"crankFadeOut", &EngineStart::crankFadeOut},
           {"flareRise", &EngineStart::flareRise},
           {"flareDecay", &EngineStart::flareDecay}});
}

// Serves the skid sound directly and the brake sound through the overload below, so a field added
// here becomes required in both.
void read(JsonObject& o, Squeal& r) {
  readCommon(o, r);
  r.seed = seed(o);
  // wobbleRate has no unit in its name but is held to the frequency range, so it has to be above
  // zero.
  numbers(o, r, kHz,
          {{"noiseBandHz", &Squeal::noiseBandHz},
           {"squealHz", &Squeal::squealHz},
           {"wobbleHz", &Squeal::wobbleHz},
           {"wobbleRate", &Squeal::wobbleRate}});
  numbers(o, r, kGain, {{"noiseGain", &Squeal::noiseGain}, {"squealGain", &Squeal::squealGain}});
  numbers(o, r, kFactor, {{"noiseQ", &Squeal::noiseQ}});
}

void read(JsonObject& o, BrakeSqueal& r) {
  // The cast picks the Squeal overload, which reads the common fields, the seed and the squeal
  // itself. Without it this function would call itself without end.
  read(o, static_cast<Squeal&>(r));
  numbers(o, r, kSeconds,
          {{"attack", &BrakeSqueal::attack},
           {"hold", &BrakeSqueal::hold},
           {"release", &BrakeSqueal::release}});
}

void read(JsonObject& o, Wind& r) {
  readCommon(o, r);
  r.seed = seed(o);
  numbers(o, r, kHz,
          {{"rumbleLowPassHz", &Wind::rumbleLowPassHz},
           {"whistleHz", &Wind::whistleHz},
           {"whistleDrift", &Wind::whistleDrift}});
  numbers(o, r, kGain, {{"rumbleGain", &Wind::rumbleGain}, {"whistleGain", &Wind::whistleGain}});
  numbers(o, r, kFactor, {{"whistleQ", &Wind::whistleQ}});
}

void read(JsonObject& o, Boost& r) {
  readCommon(o, r);
  r.seed = seed(o);
  numbers(o, r, kHz, {{"sweepFromHz", &Boost::sweepFromHz}});
  numbers(o, r, kSeconds, {{"swellSeconds", &Boost::swellSeconds}, {"decay", &Boost::decay}});
  numbers(o, r, kFactor,
          {{"sweepOctavesPerS", &Boost::sweepOctavesPerS}, {"bandQ", &Boost::bandQ}});
}

void read(JsonObject& o, Turbo& r) {
  readCommon(o, r);
  r.seed = seed(o);
  numbers(o, r, kHz,
          {{"whistleFromHz", &Turbo::whistleFromHz},
           {"whistleRiseHz", &Turbo::whistleRiseHz},
           {"noiseHighPassHz", &Turbo::noiseHighPassHz}});
  numbers(o, r, kSeconds,
          {{"blowAt", &Turbo::blowAt},
           {"whistleFadeOut", &Turbo::whistleFadeOut},
           {"blowAttack", &Turbo::blowAttack},
           {"blowDecay", &Turbo::blowDecay}});
  numbers(o, r, kGain, {{"blowGain", &Turbo::blowGain}});
}

void read(JsonObject& o, Song& s) {
  // The range fits an int, so the cast keeps the value.
  const auto note = [](const JsonValue& v) { return static_cast<int>(v.whole(0, 127)); };
  // The lower limit also keeps the tempo away from zero, which composedSeconds() divides by.
  s.bpm = o.required("bpm").decimal({20, 400});
  s.bars = static_cast<int>(o.required("bars").whole(1, 64));
  s.keyRoot = note(o.required("keyRoot"));
  s.minor = o.required("minor").flag();
  for (const JsonValue& c : o.required("chords").items(1, 64)) {
    Chord chord;
    c.object([&](JsonObject& co) {
      chord.bass = note(co.required("bass"));
      // Exactly four entries are asked for, which is what lets the loop below index voice from 0
      // to 3.
      const std::vector<JsonValue> voice = co.required("voice").items(4, 4);
      for (std::size_t i = 0; i < 4; ++i) chord.voice[i] = note(voice[i]);
    });
    s.chords.push_back(chord);
  }
  o.required("lanes").object([&](JsonObject& l) {
    // The last argument is the lane's whole alphabet, and a character outside it is refused. The
    // alphabets differ: 8 is a step in the melody but not in the arp, and 0 the other way round. A
    // new kind of step has to be added here as well as in the synthesis.
    s.kick = lane(l, "kick", "xo.");
    s.snare = lane(l, "snare", "xo.");
    s.hat = lane(l, "hat", "xo.");
    s.openHat = lane(l, "openHat", "xo.");
    s.bass = lane(l, "bass", "158-.");
    s.comp = lane(l, "comp", "x-.");
    s.arp = lane(l, "arp", "01234567.");
    s.melody = lane(l, "melody", "123456789-.");
  });
  // oneOf() gives the position in the list, so the order of the names matters: 0 is keys and the
  // other one is pad. A third name would need more than this two-way choice.
  s.compSound = o.required("compSound").oneOf({"keys", "pad"}) == 0 ? Comp::Keys : Comp::Pad;
  s.padBed = o.required("padBed").flag();
  s.swing = o.required("swing").decimal({0, 0.9});
  s.seed = seed(o);
}

// Four beats to a bar and 60 / bpm seconds to a beat: 16 bars at 120 bpm last 16 * 4 * 60 / 120 =
// 32 seconds. With the limits read() sets, the result lies between 0.6 and 768 seconds. It has to
// stay above zero, because installClips() tells music from sound effects by that.
double composedSeconds(const Song& song) {
  return double(song.bars) * 4.0 * 60.0 / double(song.bpm);
}

}  // namespace eng::synth
