// The OpenAL output heard through OpenAL Soft's wave writer: every test plays into a real mixer,
// closes the device and reads back the file it wrote. The writer mixes in real time, so each
// test waits a fraction of a second of wall time for its sound to be written.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "platform/audio_source.h"
#include "platform/host/audio_backends.h"
#include "platform/host/audio_output.h"
#include "support/harness.h"
#include "support/temp_dir.h"

namespace {

using eng::AudioClip;
using eng::AudioSource;
namespace fs = std::filesystem;

struct Recording {
  int rate = 0;
  int channels = 0;
  std::vector<std::vector<float>> channel;  ///< de-interleaved, -1..1

  std::size_t frames() const { return channel.empty() ? 0 : channel[0].size(); }
  float rms(int ch, std::size_t from, std::size_t count) const {
    const auto& s = channel[std::size_t(ch)];
    double sum = 0.0;
    std::size_t end = std::min(s.size(), from + count);
    for (std::size_t i = from; i < end; ++i) sum += double(s[i]) * s[i];
    return end > from ? float(std::sqrt(sum / double(end - from))) : 0.f;
  }
  float peak() const {
    float p = 0.f;
    for (auto& s : channel)
      for (float v : s) p = std::max(p, std::fabs(v));
    return p;
  }
  /// Loudest 20 ms window of the left channel.
  float loudestWindow() const {
    std::size_t w = std::size_t(rate / 50);
    float best = 0.f;
    for (std::size_t i = 0; i + w <= frames(); i += w / 2) best = std::max(best, rms(0, i, w));
    return best;
  }
  /// First frame where some channel's magnitude passes `threshold`, or frames() when none does.
  std::size_t onset(float threshold = 0.02f) const {
    for (std::size_t i = 0; i < frames(); ++i)
      for (auto& s : channel)
        if (std::fabs(s[i]) > threshold) return i;
    return frames();
  }
  /// Magnitude of one frequency over a window (Goertzel), scaled like an amplitude.
  float toneLevel(float hz, std::size_t from, std::size_t count) const {
    const auto& s = channel[0];
    double w = 2.0 * M_PI * hz / rate, c = 2.0 * std::cos(w), s1 = 0.0, s2 = 0.0;
    std::size_t end = std::min(s.size(), from + count);
    for (std::size_t i = from; i < end; ++i) {
      double s0 = s[i] + c * s1 - s2;
      s2 = s1;
      s1 = s0;
    }
    double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return float(2.0 * std::sqrt(std::max(power, 0.0)) / double(end - from));
  }
};

std::uint32_t le32(const unsigned char* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t le16(const unsigned char* p) {
  return std::uint16_t(p[0] | p[1] << 8);
}

// Reads the PCM or float wave file the writer produced; an unfinished header (size 0) means
// "to the end of the file".
Recording readWave(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), {});
  Recording r;
  if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF") return r;
  int format = 0, bits = 0;
  for (std::size_t at = 12; at + 8 <= b.size();) {
    std::string id(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at) + 4);
    std::size_t size = le32(&b[at + 4]);
    const unsigned char* body = &b[at + 8];
    if (id == "fmt ") {
      format = le16(body);
      r.channels = le16(body + 2);
      r.rate = int(le32(body + 4));
      bits = le16(body + 14);
      if (format == 0xFFFE) format = le16(body + 24);  // sub-format of WAVE_FORMAT_EXTENSIBLE
    } else if (id == "data") {
      std::size_t avail = b.size() - at - 8;
      if (size == 0 || size > avail) size = avail;
      std::size_t bytes = std::size_t(bits / 8), frame = bytes * std::size_t(r.channels);
      if (!frame) return r;
      r.channel.assign(std::size_t(r.channels), {});
      for (std::size_t f = 0; f + frame <= size; f += frame)
        for (int ch = 0; ch < r.channels; ++ch) {
          const unsigned char* p = body + f + std::size_t(ch) * bytes;
          float v = 0.f;
          if (format == 3 && bits == 32) {
            std::uint32_t u = le32(p);
            std::memcpy(&v, &u, 4);
          } else if (format == 1 && bits == 16) {
            v = float(std::int16_t(le16(p))) / 32768.f;
          } else if (format == 1 && bits == 8) {
            v = float(int(*p) - 128) / 128.f;
          }
          r.channel[std::size_t(ch)].push_back(v);
        }
      return r;
    }
    at += 8 + size + (size & 1);
  }
  return r;
}

// OpenAL Soft reads its configuration once per process, so the file it writes is fixed here
// before the first device opens; a per-process folder keeps parallel test runs apart.
const fs::path& wavePath() {
  static const test::TempDir dir("curbline-wave");  // goes with the process's other statics
  static const fs::path path = [] {
    fs::path conf = dir / "alsoft.conf";
    fs::path wav = dir / "out.wav";
    std::ofstream(conf) << "[general]\ndrivers = wave\nchannels = stereo\nfrequency = 44100\n"
                           "hrtf = false\n[wave]\nfile = "
                        << wav.string() << "\n";
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);
    return wav;
  }();
  return path;
}

AudioClip sineClip(const char* name, float hz, float seconds, float amplitude = 0.5f) {
  auto c = std::make_shared<eng::AudioClipData>();
  c->name = name;
  c->sampleRate = 44100;
  c->samples.resize(std::size_t(seconds * 44100.f));
  for (std::size_t i = 0; i < c->samples.size(); ++i)
    c->samples[i] = amplitude * float(std::sin(2.0 * M_PI * hz * double(i) / 44100.0));
  return c;
}

// One engine with the OpenAL output writing to the wave file; record() closes the device and
// returns what was written.
class WaveRun {
 public:
  WaveRun() : h(options()) {
    wavePath();
    h.host().setAudioOutput(eng::makeOpenAlOutput());
    opened = h.log().contains("AUDIO: OpenAL output on");
  }
  static test::HarnessOptions options() {
    test::HarnessOptions o;
    o.setup = [](eng::Engine& e) {
      if (!e.registry().find("AudioSource")) eng::registerAudioComponents(e.registry());
    };
    return o;
  }
  AudioSource* source(AudioClip clip) {
    auto* s = h.scene().createObject("Speaker")->addComponent<AudioSource>();
    s->setPlayOnAwake(false);
    s->setClip(std::move(clip));
    return s;
  }
  static void wait(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  Recording record() {
    h.host().setAudioOutput(nullptr);
    return readWave(wavePath());
  }

  test::Harness h;
  bool opened = false;
};

TEST(OpenAlWave, APlayedClipIsAudible) {
  WaveRun run;
  ASSERT_TRUE(run.opened) << "the wave writer did not open";
  run.source(sineClip("a440", 440.f, 1.f))->play();
  WaveRun::wait(300);
  Recording r = run.record();
  ASSERT_EQ(r.channels, 2);
  ASSERT_GT(r.frames(), std::size_t(r.rate / 10));
  EXPECT_GT(r.loudestWindow(), 0.1f);
  std::size_t at = r.onset();
  ASSERT_LT(at, r.frames());
  EXPECT_GT(r.toneLevel(440.f, at, std::size_t(r.rate / 10)), 0.15f) << "the tone is the clip's";
}

struct SilentCase {
  const char* name;
  void (*silence)(WaveRun&, AudioSource&);
};

class OpenAlSilence : public ::testing::TestWithParam<SilentCase> {};

TEST_P(OpenAlSilence, WritesOnlySilence) {
  WaveRun run;
  ASSERT_TRUE(run.opened);
  AudioSource* s = run.source(sineClip("a440", 440.f, 1.f));
  GetParam().silence(run, *s);
  s->play();
  s->playOneShot(sineClip("b660", 660.f, 0.5f));
  WaveRun::wait(250);
  Recording r = run.record();
  ASSERT_GT(r.frames(), std::size_t(r.rate / 10)) << "the writer ran";
  EXPECT_LT(r.peak(), 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, OpenAlSilence,
    ::testing::Values(
        SilentCase{"DisabledSource", [](WaveRun&, AudioSource& s) { s.setEnabled(false); }},
        SilentCase{"ListenerVolumeZero",
                   [](WaveRun& r, AudioSource&) { r.h.engine().audio().setListenerVolume(0.f); }},
        SilentCase{"SourceVolumeZero", [](WaveRun&, AudioSource& s) { s.setVolume(0.f); }}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(OpenAlWave, SourceAndListenerVolumesMultiply) {
  auto level = [](float sourceVolume, float listenerVolume) {
    WaveRun run;
    EXPECT_TRUE(run.opened);
    run.h.engine().audio().setListenerVolume(listenerVolume);
    AudioSource* s = run.source(sineClip("a440", 440.f, 1.f));
    s->setVolume(sourceVolume);
    s->play();
    WaveRun::wait(250);
    return run.record().loudestWindow();
  };
  float full = level(1.f, 1.f);
  float quarter = level(0.5f, 0.5f);
  ASSERT_GT(full, 0.1f);
  EXPECT_NEAR(quarter / full, 0.25f, 0.05f);
}

TEST(OpenAlWave, LoopKeepsPlayingWhereAOnceClipHasEnded) {
  auto lateLevel = [](bool loop) {
    WaveRun run;
    EXPECT_TRUE(run.opened);
    AudioSource* s = run.source(sineClip("short", 440.f, 0.1f));
    s->setLoop(loop);
    s->play();
    WaveRun::wait(450);
    Recording r = run.record();
    std::size_t at = r.onset();
    // 0.25-0.30 s after the clip began: well past the end of one pass.
    return r.rms(0, at + std::size_t(r.rate / 4), std::size_t(r.rate / 20));
  };
  EXPECT_GT(lateLevel(true), 0.1f);
  EXPECT_LT(lateLevel(false), 1e-3f);
}

TEST(OpenAlWave, OneShotsOverlapAndFollowTheSourceVolume) {
  WaveRun run;
  ASSERT_TRUE(run.opened);
  AudioSource* s = run.source(nullptr);
  s->playOneShot(sineClip("a440", 440.f, 0.8f));
  s->playOneShot(sineClip("b660", 660.f, 0.8f));
  WaveRun::wait(200);
  s->setVolume(0.25f);  // applies to both one-shots already playing
  // Past the late window below even when the clips started well after the device opened (a slow,
  // sanitized or busy run), and still within the 0.8 s clips.
  WaveRun::wait(450);
  Recording r = run.record();
  std::size_t at = r.onset();
  ASSERT_LT(at, r.frames());
  std::size_t window = std::size_t(r.rate / 20);
  std::size_t early = at + std::size_t(r.rate / 20);
  float a = r.toneLevel(440.f, early, window), b = r.toneLevel(660.f, early, window);
  EXPECT_GT(a, 0.1f) << "the first one-shot was cut by the second";
  EXPECT_GT(b, 0.1f);
  std::size_t late = at + std::size_t(r.rate * 0.35);
  ASSERT_GE(r.frames(), late + window) << "the recording ends before the late window";
  EXPECT_NEAR(r.toneLevel(440.f, late, window) / a, 0.25f, 0.06f);
  EXPECT_NEAR(r.toneLevel(660.f, late, window) / b, 0.25f, 0.06f);
}

TEST(OpenAlWave, ASpatialSourceOnTheListenersRightIsLouderOnTheRight) {
  WaveRun run;
  ASSERT_TRUE(run.opened);
  eng::GameObject* ear = run.h.scene().createObject("Ear");
  ear->addComponent<eng::AudioListener>();
  ear->transform().setEulerAngles({0.f, 180.f, 0.f});  // facing -z: the engine's +x is on the left
  AudioSource* s = run.source(sineClip("a440", 440.f, 1.f));
  s->transform().setPosition({-3.f, 0.f, 0.f});  // so this is on the right
  s->setSpatial(true);
  run.h.step();
  s->play();
  WaveRun::wait(250);
  Recording r = run.record();
  ASSERT_EQ(r.channels, 2);
  std::size_t at = r.onset(0.005f);
  ASSERT_LT(at, r.frames());
  float left = r.rms(0, at, std::size_t(r.rate / 10)),
        right = r.rms(1, at, std::size_t(r.rate / 10));
  EXPECT_GT(right, 2.f * left) << "left " << left << ", right " << right;
}

// OpenAL Soft picks its drivers once per process, so each of these runs in a child process of
// its own: the test binary again, told by CURBLINE_AUDIO_CHILD which case it is.
int runChild(const char* which, const char* drivers) {
  pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    setenv("CURBLINE_AUDIO_CHILD", which, 1);
    setenv("ALSOFT_DRIVERS", drivers, 1);
    setenv("ALSOFT_CONF", "/dev/null", 1);
    execl("/proc/self/exe", "test_audio", "--gtest_filter=OpenAlDrivers.*", nullptr);
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool inChild(const char* which) {
  const char* c = std::getenv("CURBLINE_AUDIO_CHILD");
  return c && std::string(c) == which;
}

TEST(OpenAlDrivers, NoDeviceLogsOneLineAndPlaysSilent) {
  if (inChild("fallback")) {
    eng::LogCapture log;
    std::unique_ptr<eng::AudioOutput> out = eng::makeOpenAlOutput();
    ASSERT_TRUE(out);
    EXPECT_STREQ(out->name(), "null");
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("AUDIO: no sound device (", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("); playing silent"), std::string::npos) << lines[0];
    return;
  }
  if (std::getenv("CURBLINE_AUDIO_CHILD")) return;
  EXPECT_EQ(runChild("fallback", "no-such-driver"), 0)
      << "rerun with CURBLINE_AUDIO_CHILD=fallback ALSOFT_DRIVERS=no-such-driver to see why";
}

TEST(OpenAlDrivers, HeadlessUsesTheNullDriverWhateverTheEnvironmentSays) {
  if (inChild("headless")) {
    eng::LogCapture log;
    std::unique_ptr<eng::AudioOutput> out = eng::makeOpenAlOutput(/*headless=*/true);
    ASSERT_TRUE(out);
    EXPECT_STREQ(out->name(), "openal");
    EXPECT_STREQ(std::getenv("ALSOFT_DRIVERS"), "null");
    EXPECT_TRUE(log.contains("AUDIO: OpenAL output on"));
    return;
  }
  if (std::getenv("CURBLINE_AUDIO_CHILD")) return;
  EXPECT_EQ(runChild("headless", "no-such-driver"), 0)
      << "rerun with CURBLINE_AUDIO_CHILD=headless ALSOFT_DRIVERS=no-such-driver to see why";
}

}  // namespace
