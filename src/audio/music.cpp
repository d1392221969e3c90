// Music loops: each piece is a short pattern score (chords per bar, 16th-step drum, bass, comping,
// arpeggio and melody lanes; assets/audio/music.json) rendered by a handful of small instruments.
// Notes are written into a circular buffer of exactly the loop's length, so a tail that rings past
// the end lands on the start and the piece repeats without a seam; the echo is circular for the
// same reason.

#include <cmath>
#include <cstdint>
#include <numeric>
#include <string_view>
#include <vector>

#include "audio/clip_synth.h"
#include "audio/synth_dsp.h"

namespace eng::synth {
namespace {

constexpr float kRate = float(kClipSampleRate);

class Score {
 public:
  Score(const Song& song)
      : song_(song),
        stepSamples_(60.0 / song.bpm / 4.0 * kRate),
        n_(std::size_t(std::llround(double(song.bars) * 16.0 * stepSamples_))),
        drums_(n_),
        bass_(n_),
        comp_(n_),
        lead_(n_),
        rng_(song.seed) {}

  std::vector<float> render() {
    // The accompaniment repeats every `period` bars; circular rendering makes one period tiled
    // identical to rendering them all, at a fraction of the cost. The melody spans the piece.
    const int period = accompanimentPeriod();
    const std::size_t periodSamples = n_ * std::size_t(period) / std::size_t(song_.bars);
    const bool tiled =
        period < song_.bars && periodSamples * std::size_t(song_.bars / period) == n_;
    const std::size_t fullN = n_;
    if (tiled) n_ = periodSamples;
    const int steps = (tiled ? period : song_.bars) * 16;
    for (int s = 0; s < steps; ++s) {
      const Chord& chord = song_.chords[std::size_t(s / 16) % song_.chords.size()];
      drumsAt(s);
      if (char c = lane(song_.bass, s); c == '1' || c == '5' || c == '8') {
        int note = chord.bass + (c == '5' ? 7 : c == '8' ? 12 : 0);
        bassNote(start(s), holdSeconds(song_.bass, s), midiToHz(float(note)));
      }
      if (lane(song_.comp, s) == 'x') chordNote(start(s), holdSeconds(song_.comp, s), chord, 0);
      if (char c = lane(song_.arp, s); c >= '0' && c <= '7') {
        int i = c - '0';
        pluck(start(s), midiToHz(float(chord.voice[i % 4] + 12 * (i / 4) + 12)));
      }
      if (song_.padBed && s % 16 == 0)
        padChord(start(s), float(16.0 * stepSamples_ / kRate), chord, -12, 0.1f);
    }
    if (tiled) {
      n_ = fullN;
      for (auto* bus : {&drums_, &bass_, &comp_, &lead_})
        for (std::size_t i = periodSamples; i < n_; ++i) (*bus)[i] = (*bus)[i - periodSamples];
    }
    for (int s = 0; s < song_.bars * 16; ++s)
      if (char c = lane(song_.melody, s); c >= '1' && c <= '9')
        leadNote(start(s), holdSeconds(song_.melody, s), midiToHz(float(degree(c - '1'))));
    echo(lead_, 0.75 * 4.0 * stepSamples_, 0.33f);
    echo(comp_, 0.75 * 4.0 * stepSamples_, 0.18f);
    std::vector<float> mix(n_);
    for (std::size_t i = 0; i < n_; ++i) {
      float v = 0.9f * drums_[i] + 0.8f * bass_[i] + 0.7f * comp_[i] + 0.6f * lead_[i];
      mix[i] = softClip(v * 0.9f);  // gentle glue; keeps peaks round before normalising
    }
    return mix;
  }

 private:
  int accompanimentPeriod() const {
    int period = int(song_.chords.size());
    for (const std::string* l : {&song_.kick, &song_.snare, &song_.hat, &song_.openHat, &song_.bass,
                                 &song_.comp, &song_.arp}) {
      int bars = int((l->size() + 15) / 16);
      if (bars > 1) period = std::lcm(period, bars);
    }
    return period;
  }

  char lane(std::string_view l, int step) const {
    return l.empty() ? '.' : l[std::size_t(step) % l.size()];
  }
  double start(int step) const {
    double swing = (step % 2) ? song_.swing * stepSamples_ : 0.0;
    return double(step) * stepSamples_ + swing;
  }
  float holdSeconds(std::string_view l, int step) const {
    int len = 1;
    while (len < 64 && lane(l, step + len) == '-') ++len;
    return float(double(len) * stepSamples_ / kRate);
  }
  int degree(int d) const {
    static const int major[] = {0, 2, 4, 5, 7, 9, 11};
    static const int minor[] = {0, 2, 3, 5, 7, 8, 10};
    const int* scale = song_.minor ? minor : major;
    return song_.keyRoot + scale[d % 7] + 12 * (d / 7);
  }

  // Writes `seconds` of a voice from `at` around the loop, so tails wrap to the start. The voice
  // is called once per sample, in order, with the time since its start.
  template <class F>
  void write(std::vector<float>& bus, double at, float seconds, F&& voice) {
    std::size_t idx = std::size_t(std::llround(at)) % n_;
    std::size_t len = std::size_t(seconds * kRate);
    for (std::size_t i = 0; i < len; ++i) {
      bus[idx] += voice(float(i) * (1.f / kRate));
      if (++idx == n_) idx = 0;
    }
  }

  void drumsAt(int s) {
    float jitter = 0.9f + 0.1f * rng_.unit();
    if (char c = lane(song_.kick, s); c == 'x' || c == 'o') {
      float gain = (c == 'x' ? 0.75f : 0.45f) * jitter;
      float phase = 0.f;
      Decay sweep(0.035f, kRate), amp(0.16f, kRate);
      write(drums_, start(s), 0.45f, [&](float) {
        float hz = 48.f + 110.f * sweep.next();
        phase = wrap01(phase + hz / kRate);
        return gain * sine(phase) * amp.next();
      });
    }
    if (char c = lane(song_.snare, s); c == 'x' || c == 'o') {
      float gain = (c == 'x' ? 0.6f : 0.3f) * jitter;
      OnePole hp;
      hp.setCutoff(900.f, kRate);
      Decay noiseAmp(0.07f, kRate), bodyAmp(0.04f, kRate);
      write(drums_, start(s), 0.3f, [&](float t) {
        float noise = hp.hp(rng_.bipolar()) * noiseAmp.next();
        float body = sine(185.f * t) * bodyAmp.next();
        return gain * (noise + 0.6f * body);
      });
    }
    auto hat = [&](char c, float decay) {
      if (c != 'x' && c != 'o') return;
      float gain = (c == 'x' ? 0.22f : 0.12f) * jitter;
      OnePole hp;
      hp.setCutoff(6000.f, kRate);
      Decay amp(decay, kRate);
      write(drums_, start(s), decay * 5.f,
            [&](float) { return gain * hp.hp(rng_.bipolar()) * amp.next(); });
    };
    hat(lane(song_.hat, s), 0.025f);
    hat(lane(song_.openHat, s), 0.1f);
  }

  void bassNote(double at, float hold, float hz) {
    float phase = 0.f;
    OnePole lp;
    lp.setCutoff(700.f, kRate);
    float dt = hz / kRate;
    Decay punch(0.1f, kRate);
    write(bass_, at, hold + 0.06f, [&](float t) {
      phase = wrap01(phase + dt);
      float env = envGate(t, 0.004f, hold * 0.9f, 0.06f) * (0.75f + 0.25f * punch.next());
      return env * (0.8f * sine(phase) + 0.45f * lp.lp(saw(phase, dt)));
    });
  }

  // A chord is one voice: the notes share their envelope, and the pad's filter is linear, so
  // filtering the sum equals summing the filtered notes at a quarter of the cost.
  void chordNote(double at, float hold, const Chord& chord, int transpose) {
    if (song_.compSound == Comp::Pad) return padChord(at, hold, chord, transpose, 0.22f);
    // Electric-piano-like FM: the modulation index fades, so the attack is bright and the body
    // soft.
    float phase[4] = {}, dt[4];
    for (int k = 0; k < 4; ++k) dt[k] = midiToHz(float(chord.voice[k] + transpose)) / kRate;
    Decay index(0.25f, kRate), body(1.2f, kRate);
    write(comp_, at, hold + 0.3f, [&](float t) {
      float mod = 0.25f * index.next() + 0.05f;
      float env = std::min(1.f, t / 0.004f) * body.next() * envGate(t, 0.f, hold, 0.3f);
      float v = 0.f;
      for (int k = 0; k < 4; ++k) {
        phase[k] = wrap01(phase[k] + dt[k]);
        v += sine(phase[k] + mod * sine(phase[k]));
      }
      return 0.22f * env * v;
    });
  }

  void padChord(double at, float hold, const Chord& chord, int transpose, float gain) {
    float p1[4], p2[4], d1[4], d2[4];
    for (int k = 0; k < 4; ++k) {
      float hz = midiToHz(float(chord.voice[k] + transpose));
      p1[k] = 0.f;
      p2[k] = 0.3f;
      d1[k] = hz * 1.004f / kRate;
      d2[k] = hz * 0.996f / kRate;
    }
    OnePole lp1, lp2;
    lp1.setCutoff(1400.f, kRate);
    lp2.setCutoff(1400.f, kRate);
    write(comp_, at, hold + 0.4f, [&](float t) {
      float v = 0.f;
      for (int k = 0; k < 4; ++k) {
        p1[k] = wrap01(p1[k] + d1[k]);
        p2[k] = wrap01(p2[k] + d2[k]);
        v += saw(p1[k], d1[k]) + saw(p2[k], d2[k]);
      }
      return gain * envGate(t, 0.12f, hold, 0.4f) * lp2.lp(lp1.lp(v));
    });
  }

  void pluck(double at, float hz) {
    float phase = 0.f;
    float dt = hz / kRate;
    OnePole lp;
    lp.setCutoff(3000.f, kRate);
    Decay amp(0.12f, kRate);
    write(lead_, at, 0.36f, [&](float t) {
      phase = wrap01(phase + dt);
      float env = std::min(1.f, t / 0.002f) * amp.next();
      return 0.25f * env * lp.lp(0.6f * triangle(phase) + 0.4f * square(phase, dt));
    });
  }

  void leadNote(double at, float hold, float hz) {
    float phase = 0.f;
    OnePole lp;
    lp.setCutoff(2500.f, kRate);
    write(lead_, at, hold + 0.12f, [&](float t) {
      // Vibrato only once the note has settled, as a player would.
      float vib = t > 0.18f ? 0.004f * sine(5.5f * t) : 0.f;
      float dt = hz * (1.f + vib) / kRate;
      phase = wrap01(phase + dt);
      float env = envGate(t, 0.012f, hold, 0.12f);
      return 0.35f * env * lp.lp(0.5f * square(phase, dt) + 0.5f * triangle(phase));
    });
  }

  void echo(std::vector<float>& bus, double delaySamples, float feedback) {
    std::size_t d = std::size_t(std::llround(delaySamples)) % n_;
    std::vector<float> dry = bus;
    std::size_t one = n_ - d, two = (n_ - d + n_ - d) % n_;  // read indices for i = 0
    for (std::size_t i = 0; i < n_; ++i) {
      bus[i] += feedback * dry[one] + feedback * feedback * dry[two];
      if (++one == n_) one = 0;
      if (++two == n_) two = 0;
    }
  }

  const Song& song_;
  double stepSamples_;
  std::size_t n_;
  std::vector<float> drums_, bass_, comp_, lead_;
  Rng rng_;
};

}  // namespace

AudioClip music(const Song& song) {
  std::vector<float> samples = Score(song).render();
  normalize(samples, 0.8f);
  auto data = std::make_shared<AudioClipData>();
  data->name = song.name;
  data->sampleRate = kClipSampleRate;
  data->samples = std::move(samples);
  return data;
}

}  // namespace eng::synth
