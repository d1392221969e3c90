#include "audio/clip_synth.h"
#include "platform/host/audio_backends.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>
#include <string>
#include <vector>

#include "audio/synth_dsp.h"
#include "platform/audio.h"
#include "platform/log.h"

namespace eng {
namespace synth {
namespace {

constexpr float kRate = float(kClipSampleRate);

std::size_t samplesFor(double seconds) {
  return std::size_t(std::llround(seconds * kRate));
}

AudioClip finish(const char* name, std::vector<float> samples, float peak) {
  normalize(samples, peak);
  auto data = std::make_shared<AudioClipData>();
  data->name = name;
  data->sampleRate = kClipSampleRate;
  data->samples = std::move(samples);
  return data;
}

// A one-shot must begin and end at rest, or the first and last sample click.
AudioClip finishOneShot(const char* name, std::vector<float> samples, float peak) {
  fadeEnds(samples, samplesFor(0.002), samplesFor(0.01));
  return finish(name, std::move(samples), peak);
}

}  // namespace

AudioClip click() {
  std::vector<float> s(samplesFor(0.05));
  Rng rng(11);
  OnePole hp;
  hp.setCutoff(1500.f, kRate);
  for (std::size_t i = 0; i < s.size(); ++i) {
    float t = float(i) / kRate;
    float tone =
        sine(1800.f * t) * std::exp(-t / 0.008f) + 0.5f * sine(3600.f * t) * std::exp(-t / 0.004f);
    float tick = hp.hp(rng.bipolar()) * std::exp(-t / 0.0015f);
    s[i] = tone + 0.6f * tick;
  }
  return finishOneShot("click", std::move(s), 0.8f);
}

AudioClip winJingle() {
  // A rising major arpeggio, then the chord held and ringing out.
  const float notes[] = {72, 76, 79, 84};
  const float step = 0.12f;
  std::vector<float> s(samplesFor(1.9));
  for (int n = 0; n < 4; ++n) {
    float f = midiToHz(notes[n]);
    float start = step * float(n);
    float phase = 0.f;
    for (std::size_t i = samplesFor(start); i < s.size(); ++i) {
      float t = float(i) / kRate - start;
      // Each note sounds short on the way up and rings again in the final chord.
      float env = 0.7f * envAttackDecay(t, 0.005f, 0.09f);
      float chordT = float(i) / kRate - 4.f * step;
      if (chordT >= 0.f) env += 0.55f * envAttackDecay(chordT, 0.01f, 0.45f);
      float dt = f / kRate;
      float v =
          0.6f * square(phase, dt) * 0.35f + 0.8f * triangle(phase) + 0.4f * sine(2.f * phase);
      s[i] += env * v;
      phase = wrap01(phase + dt);
    }
  }
  OnePole lp;
  lp.setCutoff(5000.f, kRate);
  for (float& v : s) v = lp.lp(v);
  return finishOneShot("win", std::move(s), 0.85f);
}

AudioClip coin() {
  std::vector<float> s(samplesFor(0.38));
  float phase = 0.f;
  for (std::size_t i = 0; i < s.size(); ++i) {
    float t = float(i) / kRate;
    float f = t < 0.075f ? midiToHz(83) : midiToHz(88);
    float env = t < 0.075f ? 1.f : std::exp(-(t - 0.075f) / 0.09f);
    float dt = f / kRate;
    s[i] = env * (0.5f * square(phase, dt) + 0.5f * sine(phase));
    phase = wrap01(phase + dt);
  }
  return finishOneShot("coin", std::move(s), 0.7f);
}

AudioClip crash() {
  std::vector<float> s(samplesFor(1.4));
  Rng rng(23);
  Svf body;
  OnePole thumpLp;
  thumpLp.setCutoff(200.f, kRate);
  // Inharmonic partials of bent sheet metal, each with its own ring time.
  const float partialHz[] = {523.f, 1187.f, 1763.f, 2431.f, 3150.f};
  const float partialDecay[] = {0.35f, 0.5f, 0.28f, 0.4f, 0.2f};
  // Debris: short bursts at fixed, irregular times after the hit.
  const float debrisAt[] = {0.21f, 0.33f, 0.47f, 0.52f, 0.71f, 0.88f};
  float thumpPhase = 0.f;
  for (std::size_t i = 0; i < s.size(); ++i) {
    float t = float(i) / kRate;
    float noise = rng.bipolar();
    float crackle = thumpLp.hp(noise);
    if (i % 16 == 0) body.set(6000.f * std::exp(-t / 0.3f) + 600.f, 0.7f, kRate);  // tan() is dear
    body.process(noise);
    float v = body.low * std::exp(-t / 0.22f) * 1.2f;
    float thumpHz = 40.f + 80.f * std::exp(-t / 0.05f);
    thumpPhase = wrap01(thumpPhase + thumpHz / kRate);
    v += 1.3f * sine(thumpPhase) * std::exp(-t / 0.18f);
    for (int p = 0; p < 5; ++p)
      v += 0.18f * sine(partialHz[p] * t) * std::exp(-t / partialDecay[p]);
    for (float d : debrisAt)
      if (t >= d) v += 0.35f * crackle * std::exp(-(t - d) / 0.015f);
    s[i] = v;
  }
  return finishOneShot("crash", std::move(s), 0.9f);
}

AudioClip gearShift() {
  std::vector<float> s(samplesFor(0.2));
  Rng rng(31);
  Svf click;
  click.set(2200.f, 2.f, kRate);
  const float hits[] = {0.f, 0.085f};
  for (std::size_t i = 0; i < s.size(); ++i) {
    float t = float(i) / kRate;
    float excite = 0.f;
    for (float h : hits)
      if (t >= h) excite += std::exp(-(t - h) / 0.006f);
    click.process(rng.bipolar() * excite);
    float thump = sine(90.f * t) * std::exp(-t / 0.04f);
    s[i] = click.band * 1.5f + 0.6f * thump;
  }
  return finishOneShot("gear_shift", std::move(s), 0.8f);
}

AudioClip horn() {
  std::vector<float> s(samplesFor(0.7));
  const float tones[] = {420.f, 525.f};
  float phase[2] = {0.f, 0.f};
  OnePole lp1, lp2;
  lp1.setCutoff(2500.f, kRate);
  lp2.setCutoff(2500.f, kRate);
  for (std::size_t i = 0; i < s.size(); ++i) {
    float t = float(i) / kRate;
    float v = 0.f;
    for (int k = 0; k < 2; ++k) {
      float dt = tones[k] / kRate;
      v += 0.5f * square(phase[k], dt) + 0.3f * saw(phase[k], dt);
      phase[k] = wrap01(phase[k] + dt);
    }
    s[i] = lp2.lp(lp1.lp(v)) * envGate(t, 0.015f, 0.64f, 0.05f);
  }
  return finishOneShot("horn", std::move(s), 0.75f);
}

AudioClip reverseBeep() {
  // One second: a 1 kHz beep for half of it, silence for the rest; both edges ramp over 5 ms, so
  // the loop seam falls in silence.
  std::vector<float> s(samplesFor(1.0));
  for (std::size_t i = 0; i < s.size(); ++i) {
    float t = float(i) / kRate;
    float env = envGate(t, 0.005f, 0.495f, 0.005f);
    s[i] = env * (sine(1000.f * t) + 0.2f * sine(3000.f * t));
  }
  return finish("reverse_beep", std::move(s), 0.6f);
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

AudioClip engineLoop() {
  return finish("engine_loop", engineTone(60.f, 0.35f, 41, 1.0), 0.7f);
}

AudioClip engineIdle() {
  return finish("engine_idle", engineTone(30.f, 0.8f, 43, 1.0), 0.7f);
}

AudioClip engineStart() {
  // Cranking: a starter whine pulsed by the compression strokes; then the engine catches and
  // settles onto the idle firing frequency.
  std::vector<float> s(samplesFor(1.6));
  Rng rng(47);
  Svf nf;
  float firePhase = 0.f, whinePhase = 0.f;
  const float catchAt = 0.75f;
  for (std::size_t i = 0; i < s.size(); ++i) {
    float t = float(i) / kRate;
    float v = 0.f;
    if (t < catchAt + 0.1f) {
      float crankGain = t < catchAt ? 1.f : 1.f - (t - catchAt) / 0.1f;
      float strokes = 0.5f + 0.5f * sine(9.f * t);
      float dt = 180.f / kRate;
      whinePhase = wrap01(whinePhase + dt);
      v += crankGain * strokes * (0.35f * saw(whinePhase, dt) + 0.25f * sine(2.f * whinePhase));
    }
    if (t >= catchAt) {
      float u = t - catchAt;
      float hz = 30.f + 45.f * std::exp(-u / 0.15f) * std::min(1.f, u / 0.05f);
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
  return finishOneShot("engine_start", std::move(s), 0.8f);
}

AudioClip skid() {
  // Squeal: a tone whose pitch wobbles, written in closed form so that it returns to its starting
  // phase at the loop end; plus band-passed rubber noise folded into a loop.
  const double seconds = 1.0;
  const std::size_t n = samplesFor(seconds);
  const std::size_t fade = samplesFor(0.1);
  Rng rng(53);
  Svf bp;
  bp.set(1800.f, 1.2f, kRate);
  std::vector<float> noise(n + fade);
  for (float& v : noise) {
    bp.process(rng.bipolar());
    v = bp.band;
  }
  std::vector<float> loopNoise = foldLoop(noise, n, fade);
  std::vector<float> s(n);
  const float fc = 850.f, depth = 40.f, fm = 6.f;  // whole cycles per second
  for (std::size_t i = 0; i < n; ++i) {
    float t = float(double(i) / double(kRate));
    float wobble = depth / (kTwoPi * fm) * (1.f - std::cos(kTwoPi * fm * t));
    float phase = fc * t + wobble;
    float tone = sine(phase) + 0.3f * sine(2.f * phase) + 0.12f * sine(3.f * phase);
    float amp = 0.8f + 0.2f * sine(3.f * t);
    s[i] = 0.55f * amp * tone + 1.6f * loopNoise[i];
  }
  return finish("skid", std::move(s), 0.7f);
}

AudioClip brakeSqueal() {
  std::vector<float> s(samplesFor(0.9));
  Rng rng(59);
  Svf bp;
  bp.set(3000.f, 4.f, kRate);
  for (std::size_t i = 0; i < s.size(); ++i) {
    float t = float(i) / kRate;
    float vib = 18.f / (kTwoPi * 7.f) * (1.f - std::cos(kTwoPi * 7.f * t));
    float phase = 2800.f * t + vib;
    float tone = sine(phase) + 0.2f * sine(2.f * phase);
    bp.process(rng.bipolar());
    float env = envGate(t, 0.04f, 0.65f, 0.25f);
    s[i] = env * (0.7f * tone + 0.8f * bp.band);
  }
  return finishOneShot("brake", std::move(s), 0.6f);
}

AudioClip wind() {
  // Low rumble plus a whistling band that drifts; both amplitude swells make whole cycles in the
  // loop, and the noise itself is folded into the loop.
  const double seconds = 4.0;
  const std::size_t n = samplesFor(seconds);
  const std::size_t fade = samplesFor(0.4);
  Rng rng(61);
  OnePole lp1, lp2;
  lp1.setCutoff(350.f, kRate);
  lp2.setCutoff(350.f, kRate);
  Svf whistle;
  std::vector<float> noise(n + fade);
  for (std::size_t i = 0; i < noise.size(); ++i) {
    float t = float(i) / kRate;
    float x = rng.bipolar();
    float rumble = lp2.lp(lp1.lp(x)) * 4.f;
    if (i % 32 == 0) whistle.set(900.f + 500.f * sine(t / float(seconds + 0.4)), 6.f, kRate);
    whistle.process(x);
    noise[i] = rumble + 0.25f * whistle.band;
  }
  std::vector<float> s = foldLoop(noise, n, fade);
  for (std::size_t i = 0; i < n; ++i) {
    float t = float(double(i) / double(kRate));
    float swell = 0.7f + 0.2f * sine(t / float(seconds)) + 0.1f * sine(3.f * t / float(seconds));
    s[i] *= swell;
  }
  return finish("wind", std::move(s), 0.6f);
}

AudioClip boost() {
  // A whoosh: noise through a band that sweeps up while the level swells and fades.
  std::vector<float> s(samplesFor(1.0));
  Rng rng(67);
  Svf bp;
  for (std::size_t i = 0; i < s.size(); ++i) {
    float t = float(i) / kRate;
    if (i % 16 == 0) bp.set(300.f * std::exp2(t * 3.3f), 1.5f, kRate);
    bp.process(rng.bipolar());
    float env = std::sin(kPi * std::min(1.f, t / 1.0f)) * std::exp(-t / 0.8f);
    s[i] = env * bp.band;
  }
  return finishOneShot("boost", std::move(s), 0.75f);
}

AudioClip turbo() {
  // Spool-up whistle, then the blow-off valve's burst of air.
  std::vector<float> s(samplesFor(1.3));
  Rng rng(71);
  OnePole hp;
  hp.setCutoff(1200.f, kRate);
  float phase = 0.f;
  const float blowAt = 0.8f;
  for (std::size_t i = 0; i < s.size(); ++i) {
    float t = float(i) / kRate;
    float v = 0.f;
    if (t < blowAt + 0.05f) {
      float u = std::min(t, blowAt) / blowAt;
      float hz = 1500.f + 3000.f * u * u;
      phase = wrap01(phase + hz / kRate);
      float gain = (0.15f + 0.5f * u) * (t < blowAt ? 1.f : 1.f - (t - blowAt) / 0.05f);
      v += gain * sine(phase);
    }
    float noise = hp.hp(rng.bipolar());
    if (t >= blowAt) v += 1.4f * noise * envAttackDecay(t - blowAt, 0.01f, 0.15f);
    s[i] = v;
  }
  return finishOneShot("turbo", std::move(s), 0.75f);
}

}  // namespace synth

namespace {

const ClipSpec kCatalog[] = {
    {clip_names::kClick, synth::click, false},
    {clip_names::kWin, synth::winJingle, false},
    {clip_names::kCrash, synth::crash, false},
    {clip_names::kCoin, synth::coin, false},
    {clip_names::kHorn, synth::horn, false},
    {clip_names::kGearShift, synth::gearShift, false},
    {clip_names::kEngineLoop, synth::engineLoop, true},
    {clip_names::kEngineIdle, synth::engineIdle, true},
    {clip_names::kEngineStart, synth::engineStart, false},
    {clip_names::kSkid, synth::skid, true},
    {clip_names::kWind, synth::wind, true},
    {clip_names::kReverseBeep, synth::reverseBeep, true},
    {clip_names::kBrake, synth::brakeSqueal, false},
    {clip_names::kBoost, synth::boost, false},
    {clip_names::kTurbo, synth::turbo, false},
    {clip_names::kMusicMenu, synth::musicMenu, true},
    {clip_names::kMusicGarage, synth::musicGarage, true},
    {clip_names::kMusicGameplay, synth::musicGameplay, true},
    {clip_names::kMusicShowcaseA, synth::musicShowcaseA, true},
    {clip_names::kMusicShowcaseB, synth::musicShowcaseB, true},
};

}  // namespace

std::span<const ClipSpec> clipCatalog() {
  return kCatalog;
}

void installClips(Audio& audio, MusicSynthesis musicSynthesis) {
  // Sound effects are needed from the first frame and take a few milliseconds together; music
  // takes longer and only one piece plays at a time, so it finishes in the background and a
  // lookup waits only for a piece that is not done yet.
  auto begin = std::chrono::steady_clock::now();
  std::vector<std::pair<const ClipSpec*, std::future<AudioClip>>> effects;
  std::size_t background = 0;
  for (const ClipSpec& spec : kCatalog) {
    bool music = spec.name.starts_with("music_");
    std::future<AudioClip> job;
    try {
      if (music && musicSynthesis == MusicSynthesis::OnFirstUse)
        job = std::async(std::launch::deferred, spec.make);
      else
        job = std::async(std::launch::async, spec.make);
    } catch (const std::system_error&) {
      job = std::async(std::launch::deferred, spec.make);  // no thread to spare: on first use
    }
    if (music) {
      audio.addPendingClip(std::string(spec.name), job.share());
      ++background;
    } else {
      effects.emplace_back(&spec, std::move(job));
    }
  }
  std::size_t ready = 0;
  for (auto& [spec, job] : effects) {
    try {
      audio.addClip(job.get());
      ++ready;
    } catch (const std::exception& e) {
      Log::error("AUDIO: clip \"" + std::string(spec->name) + "\" failed to synthesize (" +
                 e.what() + ")");
    }
  }
  double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  char line[128];
  std::snprintf(
      line, sizeof line,
      "AUDIO: synthesized %zu clips in %.1f ms; %zu music pieces follow %s", ready, ms, background,
      musicSynthesis == MusicSynthesis::OnFirstUse ? "when first played" : "in the background");
  Log::info(line);
}

}  // namespace eng
