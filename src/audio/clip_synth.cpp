// The sound effects: one synthesis for each family of sound, every number of it from its recipe.

#include <cmath>
#include <string>
#include <vector>

#include "audio/clip_synth.h"
#include "audio/synth_dsp.h"

namespace eng {
namespace synth {
namespace {

constexpr float kRate = float(kClipSampleRate);

std::size_t samplesFor(double seconds) {
  return std::size_t(std::llround(seconds * kRate));
}

AudioClip finish(const std::string& name, std::vector<float> samples, float peak) {
  normalize(samples, peak);
  auto data = std::make_shared<AudioClipData>();
  data->name = name;
  data->sampleRate = kClipSampleRate;
  data->samples = std::move(samples);
  return data;
}

// A one-shot must begin and end at rest, or the first and last sample click.
AudioClip finishOneShot(const std::string& name, std::vector<float> samples, float peak) {
  fadeEnds(samples, samplesFor(0.002), samplesFor(0.01));
  return finish(name, std::move(samples), peak);
}

}  // namespace

AudioClip click(const Click& r) {
  std::vector<float> s(samplesFor(r.seconds));
  Rng rng(r.seed);
  OnePole hp;
  hp.setCutoff(r.tickHighPassHz, kRate);
  for (std::size_t i = 0; i < s.size(); ++i) {
    float t = float(i) / kRate;
    float tone = sine(r.toneHz * t) * std::exp(-t / r.toneDecay) +
                 r.overtoneGain * sine(r.overtoneHz * t) * std::exp(-t / r.overtoneDecay);
    float tick = hp.hp(rng.bipolar()) * std::exp(-t / r.tickDecay);
    s[i] = tone + r.tickGain * tick;
  }
  return finishOneShot(r.name, std::move(s), r.peak);
}

AudioClip jingle(const Jingle& r) {
  // A rising arpeggio, then the chord held and ringing out.
  const float step = r.noteStep;
  const float chordAt = float(r.notes.size()) * step;
  std::vector<float> s(samplesFor(r.seconds));
  for (std::size_t n = 0; n < r.notes.size(); ++n) {
    float f = midiToHz(r.notes[n]);
    float start = step * float(n);
    float phase = 0.f;
    for (std::size_t i = samplesFor(start); i < s.size(); ++i) {
      float t = float(i) / kRate - start;
      // Each note sounds short on the way up and rings again in the final chord.
      float env = r.noteGain * envAttackDecay(t, r.noteAttack, r.noteDecay);
      float chordT = float(i) / kRate - chordAt;
      if (chordT >= 0.f) env += r.chordGain * envAttackDecay(chordT, r.chordAttack, r.chordDecay);
      float dt = f / kRate;
      float v =
          0.6f * square(phase, dt) * 0.35f + 0.8f * triangle(phase) + 0.4f * sine(2.f * phase);
      s[i] += env * v;
      phase = wrap01(phase + dt);
    }
  }
  OnePole lp;
  lp.setCutoff(r.lowPassHz, kRate);
  for (float& v : s) v = lp.lp(v);
  return finishOneShot(r.name, std::move(s), r.peak);
}

AudioClip coin(const Coin& r) {
  std::vector<float> s(samplesFor(r.seconds));
  float phase = 0.f;
  for (std::size_t i = 0; i < s.size(); ++i) {
    float t = float(i) / kRate;
    float f = t < r.secondAt ? midiToHz(r.notes[0]) : midiToHz(r.notes[1]);
    float env = t < r.secondAt ? 1.f : std::exp(-(t - r.secondAt) / r.decay);
    float dt = f / kRate;
    s[i] = env * (0.5f * square(phase, dt) + 0.5f * sine(phase));
    phase = wrap01(phase + dt);
  }
  return finishOneShot(r.name, std::move(s), r.peak);
}

AudioClip crash(const Crash& r) {
  std::vector<float> s(samplesFor(r.seconds));
  Rng rng(r.seed);
  Svf body;
  OnePole thumpLp;
  thumpLp.setCutoff(r.crackleHighPassHz, kRate);
  // Inharmonic partials of bent sheet metal, each with its own ring time; debris in short bursts
  // at fixed, irregular times after the hit.
  float thumpPhase = 0.f;
  for (std::size_t i = 0; i < s.size(); ++i) {
    float t = float(i) / kRate;
    float noise = rng.bipolar();
    float crackle = thumpLp.hp(noise);
    if (i % 16 == 0)  // tan() is dear
      body.set(r.bodySweepHz * std::exp(-t / r.bodySweepDecay) + r.bodyFloorHz, r.bodyQ, kRate);
    body.process(noise);
    float v = body.low * std::exp(-t / r.bodyDecay) * r.bodyGain;
    float thumpHz = r.thumpHz + r.thumpSweepHz * std::exp(-t / r.thumpSweepDecay);
    thumpPhase = wrap01(thumpPhase + thumpHz / kRate);
    v += r.thumpGain * sine(thumpPhase) * std::exp(-t / r.thumpDecay);
    for (std::size_t p = 0; p < r.partialHz.size(); ++p)
      v += r.partialGain * sine(r.partialHz[p] * t) * std::exp(-t / r.partialDecay[p]);
    for (float d : r.debrisAt)
      if (t >= d) v += r.debrisGain * crackle * std::exp(-(t - d) / r.debrisDecay);
    s[i] = v;
  }
  return finishOneShot(r.name, std::move(s), r.peak);
}

AudioClip gearShift(const GearShift& r) {
  std::vector<float> s(samplesFor(r.seconds));
  Rng rng(r.seed);
  Svf click;
  click.set(r.clickHz, r.clickQ, kRate);
  for (std::size_t i = 0; i < s.size(); ++i) {
    float t = float(i) / kRate;
    float excite = 0.f;
    for (float h : r.hits)
      if (t >= h) excite += std::exp(-(t - h) / r.hitDecay);
    click.process(rng.bipolar() * excite);
    float thump = sine(r.thumpHz * t) * std::exp(-t / r.thumpDecay);
    s[i] = click.band * r.clickGain + r.thumpGain * thump;
  }
  return finishOneShot(r.name, std::move(s), r.peak);
}

AudioClip horn(const Horn& r) {
  std::vector<float> s(samplesFor(r.seconds));
  std::vector<float> phase(r.tonesHz.size(), 0.f);
  OnePole lp1, lp2;
  lp1.setCutoff(r.lowPassHz, kRate);
  lp2.setCutoff(r.lowPassHz, kRate);
  for (std::size_t i = 0; i < s.size(); ++i) {
    float t = float(i) / kRate;
    float v = 0.f;
    for (std::size_t k = 0; k < r.tonesHz.size(); ++k) {
      float dt = r.tonesHz[k] / kRate;
      v += 0.5f * square(phase[k], dt) + 0.3f * saw(phase[k], dt);
      phase[k] = wrap01(phase[k] + dt);
    }
    s[i] = lp2.lp(lp1.lp(v)) * envGate(t, r.attack, r.hold, r.release);
  }
  return finishOneShot(r.name, std::move(s), r.peak);
}

AudioClip beep(const Beep& r) {
  // A beep, then silence to the end: the loop seam falls in the silence.
  std::vector<float> s(samplesFor(r.seconds));
  for (std::size_t i = 0; i < s.size(); ++i) {
    float t = float(i) / kRate;
    float env = envGate(t, r.attack, r.hold, r.release);
    s[i] = env * (sine(r.toneHz * t) + r.overtoneGain * sine(r.overtoneHz * t));
  }
  return finish(r.name, std::move(s), r.peak);
}

namespace {

// A firing-frequency harmonic series with half orders (uneven cylinders), a pulse envelope per
// firing and circular combustion noise. Every frequency makes a whole number of cycles in the
// loop, so the end meets the start exactly.
std::vector<float> engineTone(float firingHz, float roughness, std::uint32_t seed, double seconds) {
  const std::size_t n = samplesFor(seconds);
  const std::size_t fade = samplesFor(0.1);
  Rng rng(seed);
  std::vector<float> noise(n + fade);
  Svf nf;
  nf.set(firingHz * 6.f, 0.9f, kRate);
  for (float& v : noise) {
    nf.process(rng.bipolar());
    v = nf.low;
  }
  std::vector<float> loopNoise = foldLoop(noise, n, fade);
  std::vector<float> s(n);
  const float half = firingHz * 0.5f;
  for (std::size_t i = 0; i < n; ++i) {
    float t = float(double(i) / double(kRate));
    float v = 0.f;
    for (int h = 1; h <= 10; ++h) {
      float amp = (h == 2 ? 0.9f : 1.f) / float(h);
      v += amp * sine(firingHz * float(h) * t + 0.13f * float(h * h));
    }
    v += roughness * (0.5f * sine(half * t) + 0.35f * sine(3.f * half * t + 0.3f));
    float pulse = 0.6f + 0.4f * sine(firingHz * t);
    v += 0.8f * loopNoise[i] * pulse;
    s[i] = v;
  }
  return s;
}

}  // namespace

AudioClip engine(const Engine& r) {
  return finish(r.name, engineTone(r.firingHz, r.roughness, r.seed, r.seconds), r.peak);
}

AudioClip engineStart(const EngineStart& r) {
  // Cranking: a starter whine pulsed by the compression strokes; then the engine catches and
  // settles onto the idle firing frequency.
  std::vector<float> s(samplesFor(r.seconds));
  Rng rng(r.seed);
  Svf nf;
  float firePhase = 0.f, whinePhase = 0.f;
  const float catchAt = r.catchAt;
  for (std::size_t i = 0; i < s.size(); ++i) {
    float t = float(i) / kRate;
    float v = 0.f;
    if (t < catchAt + r.crankFadeOut) {
      float crankGain = t < catchAt ? 1.f : 1.f - (t - catchAt) / r.crankFadeOut;
      float strokes = 0.5f + 0.5f * sine(r.strokeHz * t);
      float dt = r.whineHz / kRate;
      whinePhase = wrap01(whinePhase + dt);
      v += crankGain * strokes * (0.35f * saw(whinePhase, dt) + 0.25f * sine(2.f * whinePhase));
    }
    if (t >= catchAt) {
      float u = t - catchAt;
      float hz =
          r.idleHz + r.flareHz * std::exp(-u / r.flareDecay) * std::min(1.f, u / r.flareRise);
      firePhase = wrap01(firePhase + hz / kRate);
      float tone = 0.f;
      for (int h = 1; h <= 6; ++h) tone += sine(float(h) * firePhase) / float(h);
      nf.set(hz * 6.f, 0.9f, kRate);
      nf.process(rng.bipolar());
      float gain = std::min(1.f, u / 0.03f) * (0.6f + 0.4f * std::exp(-u / 0.2f));
      v += gain * (0.8f * tone + 0.8f * nf.low * (0.6f + 0.4f * sine(firePhase)));
    }
    s[i] = v;
  }
  return finishOneShot(r.name, std::move(s), r.peak);
}

AudioClip skid(const Squeal& r) {
  // Squeal: a tone whose pitch wobbles, written in closed form so that it returns to its starting
  // phase at the loop end (whole cycles a second); plus band-passed rubber noise folded into a
  // loop.
  const std::size_t n = samplesFor(r.seconds);
  const std::size_t fade = samplesFor(0.1);
  Rng rng(r.seed);
  Svf bp;
  bp.set(r.noiseBandHz, r.noiseQ, kRate);
  std::vector<float> noise(n + fade);
  for (float& v : noise) {
    bp.process(rng.bipolar());
    v = bp.band;
  }
  std::vector<float> loopNoise = foldLoop(noise, n, fade);
  std::vector<float> s(n);
  const float fc = r.squealHz, depth = r.wobbleHz, fm = r.wobbleRate;
  for (std::size_t i = 0; i < n; ++i) {
    float t = float(double(i) / double(kRate));
    float wobble = depth / (kTwoPi * fm) * (1.f - std::cos(kTwoPi * fm * t));
    float phase = fc * t + wobble;
    float tone = sine(phase) + 0.3f * sine(2.f * phase) + 0.12f * sine(3.f * phase);
    float amp = 0.8f + 0.2f * sine(3.f * t);
    s[i] = r.squealGain * amp * tone + r.noiseGain * loopNoise[i];
  }
  return finish(r.name, std::move(s), r.peak);
}

AudioClip brakeSqueal(const BrakeSqueal& r) {
  std::vector<float> s(samplesFor(r.seconds));
  Rng rng(r.seed);
  Svf bp;
  bp.set(r.noiseBandHz, r.noiseQ, kRate);
  for (std::size_t i = 0; i < s.size(); ++i) {
    float t = float(i) / kRate;
    float vib = r.wobbleHz / (kTwoPi * r.wobbleRate) * (1.f - std::cos(kTwoPi * r.wobbleRate * t));
    float phase = r.squealHz * t + vib;
    float tone = sine(phase) + 0.2f * sine(2.f * phase);
    bp.process(rng.bipolar());
    float env = envGate(t, r.attack, r.hold, r.release);
    s[i] = env * (r.squealGain * tone + r.noiseGain * bp.band);
  }
  return finishOneShot(r.name, std::move(s), r.peak);
}

AudioClip wind(const Wind& r) {
  // Low rumble plus a whistling band that drifts; both amplitude swells make whole cycles in the
  // loop, and the noise itself is folded into the loop.
  const double seconds = r.seconds;
  const std::size_t n = samplesFor(seconds);
  const std::size_t fade = samplesFor(0.4);
  Rng rng(r.seed);
  OnePole lp1, lp2;
  lp1.setCutoff(r.rumbleLowPassHz, kRate);
  lp2.setCutoff(r.rumbleLowPassHz, kRate);
  Svf whistle;
  std::vector<float> noise(n + fade);
  for (std::size_t i = 0; i < noise.size(); ++i) {
    float t = float(i) / kRate;
    float x = rng.bipolar();
    float rumble = lp2.lp(lp1.lp(x)) * r.rumbleGain;
    if (i % 32 == 0)
      whistle.set(r.whistleHz + r.whistleDrift * sine(t / float(seconds + 0.4)), r.whistleQ, kRate);
    whistle.process(x);
    noise[i] = rumble + r.whistleGain * whistle.band;
  }
  std::vector<float> s = foldLoop(noise, n, fade);
  for (std::size_t i = 0; i < n; ++i) {
    float t = float(double(i) / double(kRate));
    float swell = 0.7f + 0.2f * sine(t / float(seconds)) + 0.1f * sine(3.f * t / float(seconds));
    s[i] *= swell;
  }
  return finish(r.name, std::move(s), r.peak);
}

AudioClip boost(const Boost& r) {
  // A whoosh: noise through a band that sweeps up while the level swells and fades.
  std::vector<float> s(samplesFor(r.seconds));
  Rng rng(r.seed);
  Svf bp;
  for (std::size_t i = 0; i < s.size(); ++i) {
    float t = float(i) / kRate;
    if (i % 16 == 0) bp.set(r.sweepFromHz * std::exp2(t * r.sweepOctavesPerS), r.bandQ, kRate);
    bp.process(rng.bipolar());
    float env = std::sin(kPi * std::min(1.f, t / r.swellSeconds)) * std::exp(-t / r.decay);
    s[i] = env * bp.band;
  }
  return finishOneShot(r.name, std::move(s), r.peak);
}

AudioClip turbo(const Turbo& r) {
  // Spool-up whistle, then the blow-off valve's burst of air.
  std::vector<float> s(samplesFor(r.seconds));
  Rng rng(r.seed);
  OnePole hp;
  hp.setCutoff(r.noiseHighPassHz, kRate);
  float phase = 0.f;
  const float blowAt = r.blowAt;
  for (std::size_t i = 0; i < s.size(); ++i) {
    float t = float(i) / kRate;
    float v = 0.f;
    if (t < blowAt + r.whistleFadeOut) {
      float u = std::min(t, blowAt) / blowAt;
      float hz = r.whistleFromHz + r.whistleRiseHz * u * u;
      phase = wrap01(phase + hz / kRate);
      float gain = (0.15f + 0.5f * u) * (t < blowAt ? 1.f : 1.f - (t - blowAt) / r.whistleFadeOut);
      v += gain * sine(phase);
    }
    float noise = hp.hp(rng.bipolar());
    if (t >= blowAt)
      v += r.blowGain * noise * envAttackDecay(t - blowAt, r.blowAttack, r.blowDecay);
    s[i] = v;
  }
  return finishOneShot(r.name, std::move(s), r.peak);
}

}  // namespace synth
}  // namespace eng
