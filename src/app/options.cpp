/*
 * Turns the argument list into an Options value by looking options up in a table of setters. A
 * setter checks one text, then either writes the field it refers to and returns an empty string,
 * or returns the rest of an error message. parseOptions puts the option's name in front of that
 * message and stops at the first error. Rules that span several options run after the loop, so the
 * order of the arguments does not matter to them. The last of those rules relies on
 * headlessFrames, which turns game time into a frame count.
 */
#include "app/options.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <functional>
#include <map>

namespace app {
namespace {

// Bounds of the numeric options. A run longer than about eleven days of game time, a frame
// shorter than 0.1 ms or a benchmark of more than a million frames is a typing mistake, and
// refusing it keeps every frame count well inside the integer types that hold it.
constexpr float kMaxSeconds = 1e6f;
constexpr float kMinFrameDt = 1e-4f;
constexpr float kMaxFrameDt = 0.25f;
constexpr int kMaxBenchFrames = 1'000'000;

// Succeeds only when the whole text is one finite number. std::from_chars stops at the first
// character it cannot use, so "10s" is caught by comparing ptr with end, and an overflow shows in
// ec. It also accepts "inf" and "nan", which isfinite turns away; a NaN would otherwise pass range
// checks written as f < min or f > max.
bool toFloat(const std::string& text, float& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && std::isfinite(out);
}

// Like toFloat, for base-ten integers: "12.5", " 12" and "+12" fail, and so does a number too
// large for int.
bool toInt(const std::string& text, int& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

using Setter = std::function<std::string(const std::string&)>;

// A number above 0 (`min` == 0) or of at least `min`, and at most `max`.
Setter number(float& target, float min, float max) {
  // The setter keeps a reference to the target, so the target must outlive it. A `min` of 0 is an
  // excluded bound: --seconds 0 is refused, while --frame-dt 0.0001 equals its minimum and passes.
  return [&target, min, max](const std::string& v) -> std::string {
    float f = 0;
    if (!toFloat(v, f) || (min == 0.f ? f <= 0.f : f < min) || f > max)
      return min == 0.f ? fmt::format("expects a positive number of at most {}, not \"{}\"", max, v)
                        : fmt::format("expects a number of at least {} and at most {}, not \"{}\"",
                                      min, max, v);
    target = f;
    return {};
  };
}

// Fills an optional, so an option given as 0 stays distinct from one not given: --level 0 selects
// level 0. `unit` is kept as a bare pointer, which is why callers pass string literals.
Setter wholeNumber(std::optional<int>& target, int min, int max, const char* unit) {
  return [&target, min, max, unit](const std::string& v) -> std::string {
    int n = 0;
    if (!toInt(v, n) || n < min || n > max)
      return fmt::format("expects a whole number of {} from {} to {}, not \"{}\"", unit, min, max,
                         v);
    target = n;
    return {};
  };
}

// An empty value is nearly always an unset shell variable; it never means the default.
Setter text(std::string& target, const char* what) {
  return [&target, what](const std::string& v) -> std::string {
    if (v.empty()) return std::string("needs ") + what + ", not an empty text";
    target = v;
    return {};
  };
}

}  // namespace

// Rounds instead of truncating because a float frame time is rarely exact: 10 s over 1/60 s comes
// to about 599.99997, which must count as 600 frames.
long Options::headlessFrames() const {
  return std::lround(double(seconds.value_or(10.f)) / double(frameDt));
}

// The limits and defaults in this text are typed by hand. Change them together with the bounds in
// parseOptions and the defaults in Options.
std::string usage() {
  return "usage: curbline [options]\n"
         "  --headless              run without a window, as fast as the CPU allows\n"
         "  --scene NAME            start in assets/scenes/NAME.json\n"
         "  --seconds S             headless: stop after S seconds of game time (at most 1e6)\n"
         "  --frame-dt DT           headless: frame time, 0.0001 to 0.25 s (default 0.0167)\n"
         "  --data-dir DIR          keep preferences and remote values in DIR\n"
         "  --assets DIR            read scenes, prefabs and settings from DIR\n"
         "  --remote-config SRC     remote-config document: a file path or an http(s) URL\n"
         "  --memory-mb N           report N MB of system memory to the game\n"
         "  --screenshot FILE.png   save a screenshot after --after-seconds S and exit\n"
         "  --after-seconds S       real seconds after the first frame (default 1, at most 1e6)\n"
         "  --bench-frames N        render N frames (at most 1000000) and print percentiles\n"
         "  --bench-fps F           pace the bench frames to F (1 to 1000) frames a second, as\n"
         "                          the frame cap does; frame times then leave out the wait\n"
         "  --window WxH            open the window at W by H pixels (default 1280x720)\n"
         "  --max-fps N             without vsync, sleep to N frames a second (default 60; 0: no "
         "cap)\n"
         "  --render-scale S        draw the 3D view at S (0.25 to 1) of the window's size\n"
         "  --level N               play level N (0 to 14) in the GamePlay scene\n"
         "  --car K                 drive garage vehicle K (0 to 4)\n"
         "  --view V                start on camera view V (0 chase, 1 inside, 2 top, 3 orbit)\n"
         "  --autopilot             drive the level's reference route; once the ending reaches\n"
         "                          its panel, print one line: level, result, time, reward,\n"
         "                          final transform hash (a screenshot is taken when the level\n"
         "                          ends unless --after-seconds is given)\n"
         "  --replay FILE           play a recorded run (its level and car), check that it ends\n"
         "                          where it did; headless, print the autopilot's line\n"
         "  --version               print the version and exit\n"
         "  --help                  show this text\n";
}

ParseResult parseOptions(const std::vector<std::string>& args) {
  ParseResult r;
  Options& o = r.options;
  // Scratch values for options whose field is an optional or is written only after its check. The
  // setters below refer to these and to `r`, so the table must not outlive this call.
  float seconds = 0.f;
  int fps = 0;
  float scale = 0.f;
  const std::map<std::string, Setter> withValue = {
      {"--scene", text(o.scene, "a scene name")},
      {"--seconds",
       [&, set = number(seconds, 0.f, kMaxSeconds)](const std::string& v) {
         std::string e = set(v);
         // number() writes a plain float, so the optional is filled here, and only after the value
         // has passed.
         if (e.empty()) o.seconds = seconds;
         return e;
       }},
      {"--frame-dt", number(o.frameDt, kMinFrameDt, kMaxFrameDt)},
      {"--data-dir", text(o.dataDir, "a folder")},
      {"--assets", text(o.assetsDir, "a folder")},
      {"--remote-config", text(o.remoteConfig, "a file path or a URL")},
      {"--memory-mb", wholeNumber(o.memoryMB, 0, INT32_MAX, "megabytes")},
      {"--screenshot", text(o.screenshot, "a file name")},
      {"--replay", text(o.replayFile, "a replay file")},
      {"--after-seconds",
       [&, set = number(o.afterSeconds, 0.f, kMaxSeconds)](const std::string& v) {
         std::string e = set(v);
         // The default is also 1, so the value alone cannot tell whether the user asked for it;
         // this flag can.
         o.afterSecondsGiven = e.empty();
         return e;
       }},
      {"--level", wholeNumber(o.level, 0, 14, "a level")},
      {"--car", wholeNumber(o.car, 0, 4, "a vehicle")},
      {"--view", wholeNumber(o.view, 0, 3, "a view")},
      {"--bench-frames", wholeNumber(o.benchFrames, 1, kMaxBenchFrames, "frames")},
      {"--bench-fps", wholeNumber(o.benchFps, 1, 1000, "frames a second")},
      {"--window",
       [&](const std::string& v) {
         // Splits at the first 'x': "800x600" gives 800 and 600. In "800x600x2" the second part is
         // "600x2", which toInt refuses because it wants the whole text.
         const std::size_t x = v.find('x');
         int w = 0, h = 0;
         if (x == std::string::npos || !toInt(v.substr(0, x), w) || !toInt(v.substr(x + 1), h) ||
             w < 64 || h < 64 || w > 16384 || h > 16384)
           return std::string("expects WIDTHxHEIGHT, each 64 to 16384 pixels");
         // Both sides are stored together after both have passed, so a refused size leaves the
         // default pair intact.
         o.windowWidth = w, o.windowHeight = h;
         return std::string();
       }},
      {"--max-fps",
       [&](const std::string& v) {
         if (!toInt(v, fps) || fps < 0 || fps > 1000)
           return std::string("expects a whole number from 0 (no cap) to 1000");
         o.maxFps = fps;
         return std::string();
       }},
      {"--render-scale",
       [&](const std::string& v) {
         if (!toFloat(v, scale) || scale < 0.25f || scale > 1.f)
           return std::string("expects a number from 0.25 to 1");
         o.renderScale = scale;
         return std::string();
       }},
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--autopilot") {
      o.autopilot = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (auto it = withValue.find(a); it != withValue.end()) {
      // The next argument is taken as the value whatever it looks like, so "--scene --headless"
      // names a scene "--headless". An option given twice keeps its last value.
      if (i + 1 >= args.size()) return r.error = a + " needs a value", r;
      // The comma expression stores the message and then returns `r`. Options read before the
      // error remain set in it, so callers test `error` first.
      if (std::string e = it->second(args[++i]); !e.empty()) return r.error = a + " " + e, r;
    } else {
      return r.error = "unknown option \"" + a + "\" (see --help)", r;
    }
  }
  // Level and car are tested for presence, not value, so --level 0 conflicts as well. --view is
  // left out of the test and may accompany a replay.
  if (!o.replayFile.empty() && (o.autopilot || o.level || o.car || !o.scene.empty()))
    return r.error =
               "--replay plays the level and car its file names; it takes no --autopilot, "
               "--level, --car or --scene",
           r;
  // Needs both final values, hence its place after the loop. With --frame-dt 0.0167, --seconds
  // 0.005 rounds to 0 frames and is refused, while 0.01 rounds to 1 and passes.
  if (o.headlessFrames() < 1)
    r.error = fmt::format("--seconds {:g} is shorter than one frame of --frame-dt {:g}",
                          o.seconds.value_or(10.f), o.frameDt);
  return r;
}

}  // namespace app
