// The clip catalog from its two files, and its synthesis at start-up.

#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "audio/clip_synth.h"
#include "platform/asset_folder.h"
#include "platform/audio.h"
#include "platform/host/audio_backends.h"
#include "platform/log.h"

namespace eng {
namespace {

// A clip of family R: its recipe read from `o`, kept for the synthesis.
template <class R, AudioClip (*Synthesize)(const R&)>
std::function<AudioClip()> recipe(const std::string& name, JsonObject& o) {
  auto r = std::make_shared<R>();
  r->name = name;
  read(o, *r);
  return [r] { return Synthesize(*r); };
}

struct Family {
  std::string_view name;  // what a sound's "synth" names
  bool loops;
  std::function<AudioClip()> (*read)(const std::string& name, JsonObject& o);
};

const Family kFamilies[] = {
    {"click", false, recipe<synth::Click, synth::click>},
    {"jingle", false, recipe<synth::Jingle, synth::jingle>},
    {"coin", false, recipe<synth::Coin, synth::coin>},
    {"crash", false, recipe<synth::Crash, synth::crash>},
    {"gear_shift", false, recipe<synth::GearShift, synth::gearShift>},
    {"horn", false, recipe<synth::Horn, synth::horn>},
    {"beep", true, recipe<synth::Beep, synth::beep>},
    {"engine", true, recipe<synth::Engine, synth::engine>},
    {"engine_start", false, recipe<synth::EngineStart, synth::engineStart>},
    {"skid", true, recipe<synth::Squeal, synth::skid>},
    {"brake", false, recipe<synth::BrakeSqueal, synth::brakeSqueal>},
    {"wind", true, recipe<synth::Wind, synth::wind>},
    {"boost", false, recipe<synth::Boost, synth::boost>},
    {"turbo", false, recipe<synth::Turbo, synth::turbo>},
};

ClipSpec readSound(const std::string& name, const JsonValue& v) {
  ClipSpec spec{name, false, 0, {}};
  v.object([&](JsonObject& o) {
    const JsonValue synth = o.required("synth");
    const std::string family = synth.text();
    for (const Family& f : kFamilies)
      if (f.name == family) {
        spec.loops = f.loops;
        spec.make = f.read(name, o);
        return;
      }
    std::string names;
    for (const Family& f : kFamilies) names += (names.empty() ? "" : ", ") + std::string(f.name);
    synth.refuse("no synthesis is called \"" + family + "\"; they are " + names);
  });
  return spec;
}

ClipSpec readPiece(const std::string& name, const JsonValue& v) {
  auto song = std::make_shared<synth::Song>();
  song->name = name;
  v.object([&](JsonObject& o) { read(o, *song); });
  return {name, true, synth::composedSeconds(*song), [song] { return synth::music(*song); }};
}

// An assets folder that brings no sounds of its own (a test's, a mod's) uses the stock ones, as
// the vehicle tunings do.
std::filesystem::path audioFile(const std::filesystem::path& assetsDir, const char* name) {
  std::filesystem::path file = assetsDir / "audio" / name;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) file = findAssetsDir({}).dir / "audio" / name;
  return file;
}

}  // namespace

std::optional<std::vector<ClipSpec>> loadClipCatalog(const std::filesystem::path& assetsDir,
                                                     std::string& error) {
  std::vector<ClipSpec> catalog;
  const auto readAll = [&](ClipSpec (*readOne)(const std::string&, const JsonValue&)) {
    return [&catalog, readOne](const JsonValue& doc) {
      for (const auto& [name, value] : doc.members()) catalog.push_back(readOne(name, value));
    };
  };
  if (!readJsonFile(audioFile(assetsDir, "sounds.json"), readAll(readSound), error) ||
      !readJsonFile(audioFile(assetsDir, "music.json"), readAll(readPiece), error))
    return std::nullopt;
  return catalog;
}

bool installClips(Audio& audio, const std::filesystem::path& assetsDir,
                  MusicSynthesis musicSynthesis) {
  // Sound effects are needed from the first frame and take a few milliseconds together; music
  // takes longer and only one piece plays at a time, so it finishes in the background and a
  // lookup waits only for a piece that is not done yet.
  auto begin = std::chrono::steady_clock::now();
  std::string error;
  std::optional<std::vector<ClipSpec>> catalog = loadClipCatalog(assetsDir, error);
  if (!catalog) {
    Log::error("AUDIO: " + error + "; no clips");
    return false;
  }
  std::vector<std::pair<const ClipSpec*, std::future<AudioClip>>> effects;
  std::size_t background = 0;
  for (const ClipSpec& spec : *catalog) {
    bool music = spec.composedSeconds > 0;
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
      audio.addPendingClip(spec.name, job.share());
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
      Log::error("AUDIO: clip \"" + spec->name + "\" failed to synthesize (" + e.what() + ")");
    }
  }
  double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  char line[128];
  std::snprintf(
      line, sizeof line, "AUDIO: synthesized %zu clips in %.1f ms; %zu music pieces follow %s",
      ready, ms, background,
      musicSynthesis == MusicSynthesis::OnFirstUse ? "when first played" : "in the background");
  Log::info(line);
  return true;
}

}  // namespace eng
