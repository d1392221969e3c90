/// Small building blocks for procedural clips: a seeded noise source, table oscillators,
/// band-limited saw and square, one-pole and state-variable filters, envelopes and loop helpers.
/// Header-only and allocation-free except the helpers that take a buffer; every call is pure.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace eng::synth {

inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kTwoPi = 6.28318530717959f;

/// xorshift32: cheap, and the same seed gives the same clip on every machine.
struct Rng {
  std::uint32_t state;
  explicit Rng(std::uint32_t seed) : state(seed ? seed : 0x9e3779b9u) {}
  std::uint32_t nextU32() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  float bipolar() { return float(nextU32() >> 8) * (2.f / 16777216.f) - 1.f; }  ///< [-1, 1)
  float unit() { return float(nextU32() >> 8) * (1.f / 16777216.f); }           ///< [0, 1)
};

/// Sine by table lookup with linear interpolation; std::sin per sample would dominate the
/// start-up cost of the music.
class SineTable {
 public:
  static constexpr int kSize = 4096;
  static const SineTable& get() {
    static const SineTable table;
    return table;
  }
  /// `cycles` may be any real number; only its fractional part matters.
  float operator()(float cycles) const {
    // Truncation plus a mask instead of std::floor: this is the innermost call of every voice.
    float x = cycles * float(kSize);
    int whole = int(x);
    if (float(whole) > x) --whole;
    float f = x - float(whole);
    int i = whole & (kSize - 1);
    return values_[i] + (values_[i + 1] - values_[i]) * f;
  }

 private:
  SineTable() {
    for (int i = 0; i <= kSize; ++i) values_[i] = float(std::sin(double(i) * 2.0 * M_PI / kSize));
  }
  std::array<float, kSize + 1> values_;
};

inline float sine(float cycles) {
  return SineTable::get()(cycles);
}

/// Correction for the step of a naive waveform at phase t with phase increment dt.
inline float polyBlep(float t, float dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.f;
  }
  if (t > 1.f - dt) {
    t = (t - 1.f) / dt;
    return t * t + t + t + 1.f;
  }
  return 0.f;
}

/// Wraps a phase into [0, 1); cheap for the usual case of an accumulator that just passed 1.
inline float wrap01(float p) {
  if (p >= 0.f && p < 1.f) return p;
  if (p >= 1.f && p < 2.f) return p - 1.f;
  return p - std::floor(p);
}

/// Band-limited sawtooth, phase in [0, 1).
inline float saw(float phase, float dt) {
  return 2.f * phase - 1.f - polyBlep(phase, dt);
}

/// Band-limited square, phase in [0, 1).
inline float square(float phase, float dt) {
  float v = phase < 0.5f ? 1.f : -1.f;
  return v + polyBlep(phase, dt) - polyBlep(wrap01(phase + 0.5f), dt);
}

inline float triangle(float phase) {
  return 4.f * std::fabs(phase - 0.5f) - 1.f;
}

inline float midiToHz(float note) {
  return 440.f * std::exp2((note - 69.f) / 12.f);
}

/// One-pole low-pass; `hp()` gives the complementary high-pass of the same input.
struct OnePole {
  float a = 1.f;
  float z = 0.f;
  void setCutoff(float hz, float rate) { a = 1.f - std::exp(-kTwoPi * hz / rate); }
  float lp(float x) { return z += a * (x - z); }
  float hp(float x) { return x - lp(x); }
};

/// Trapezoidal state-variable filter: stable for cutoffs swept every sample.
struct Svf {
  float g = 0.f, k = 1.f, a1 = 0.f, a2 = 0.f, a3 = 0.f;
  float ic1 = 0.f, ic2 = 0.f;
  float low = 0.f, band = 0.f, high = 0.f;
  void set(float hz, float q, float rate) {
    hz = std::clamp(hz, 10.f, rate * 0.45f);
    g = std::tan(kPi * hz / rate);
    k = 1.f / q;
    a1 = 1.f / (1.f + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
  }
  void process(float x) {
    float v3 = x - ic2;
    float v1 = a1 * ic1 + a2 * v3;
    float v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2.f * v1 - ic1;
    ic2 = 2.f * v2 - ic2;
    low = v2;
    band = v1;
    high = x - k * v1 - v2;
  }
};

/// An exponential decay with time constant `tau` seconds, one sample per next(): a multiply
/// instead of std::exp per sample.
struct Decay {
  float value = 1.f;
  float factor;
  Decay(float tau, float rate) : factor(std::exp(-1.f / (tau * rate))) {}
  float next() {
    float v = value;
    value *= factor;
    return v;
  }
};

/// tanh-like saturation (Pade approximant), exact at 0 and flat beyond +-3.
inline float softClip(float x) {
  x = std::clamp(x, -3.f, 3.f);
  return x * (27.f + x * x) / (27.f + 9.f * x * x);
}

/// Linear attack, then exponential decay with time constant `decay`.
inline float envAttackDecay(float t, float attack, float decay) {
  if (t < 0.f) return 0.f;
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) / decay);
}

/// Attack, hold at 1 until `length`, then linear release to 0 over `release`.
inline float envGate(float t, float attack, float length, float release) {
  if (t < 0.f) return 0.f;
  if (t < attack) return t / attack;
  if (t < length) return 1.f;
  if (t < length + release) return 1.f - (t - length) / release;
  return 0.f;
}

/// Scales so the largest magnitude equals `peak` (silence stays silence).
inline void normalize(std::vector<float>& s, float peak) {
  float m = 0.f;
  for (float v : s) m = std::max(m, std::fabs(v));
  if (m <= 0.f) return;
  float g = peak / m;
  for (float& v : s) v *= g;
}

/// Turns `n + fade` samples of a steady signal into a seamless loop of `n`: the extra tail is
/// faded in over the head with equal power, so the end joins the start the way the signal
/// itself continues. Needs fade <= n.
inline std::vector<float> foldLoop(const std::vector<float>& longer, std::size_t n,
                                   std::size_t fade) {
  std::vector<float> out(longer.begin(), longer.begin() + std::ptrdiff_t(n));
  for (std::size_t i = 0; i < fade; ++i) {
    float x = (float(i) + 0.5f) / float(fade);
    float in = std::sin(x * kPi * 0.5f);
    float outGain = std::cos(x * kPi * 0.5f);
    out[i] = longer[i] * in + longer[n + i] * outGain;
  }
  return out;
}

/// Short linear fades at both ends, for one-shots that must start and end at rest.
inline void fadeEnds(std::vector<float>& s, std::size_t in, std::size_t out) {
  in = std::min(in, s.size());
  out = std::min(out, s.size());
  for (std::size_t i = 0; i < in; ++i) s[i] *= float(i) / float(in);
  for (std::size_t i = 0; i < out; ++i) s[s.size() - 1 - i] *= float(i) / float(out);
}

}  // namespace eng::synth
