#include "app/options.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <map>

namespace app {
namespace {

bool toFloat(const std::string& text, float& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && std::isfinite(out);
}

bool toInt(const std::string& text, int& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

}  // namespace

std::string usage() {
  return "usage: curbline [options]\n"
         "  --headless              run without a window, as fast as the CPU allows\n"
         "  --scene NAME            start in assets/scenes/NAME.json\n"
         "  --seconds S             headless: stop after S seconds of game time\n"
         "  --frame-dt DT           headless: frame time in seconds (default 0.0167)\n"
         "  --data-dir DIR          keep preferences and remote values in DIR\n"
         "  --assets DIR            read scenes, prefabs and settings from DIR\n"
         "  --remote-config SRC     remote-config document: a file path or an http(s) URL\n"
         "  --memory-mb N           report N MB of system memory to the game\n"
         "  --screenshot FILE.png   save a screenshot after --after-seconds S and exit\n"
         "  --after-seconds S       when to take the screenshot (default 1; with --autopilot, when\n"
         "                          the level ends)\n"
         "  --bench-frames N        render N frames and print frame-time percentiles\n"
         "  --level N               play level N (0 to 14) in the GamePlay scene\n"
         "  --car K                 drive garage vehicle K (0 to 4)\n"
         "  --view V                start on camera view V (0 chase, 1 inside, 2 top, 3 orbit)\n"
         "  --autopilot             drive the level's reference route; headless, print one line:\n"
         "                          level, result, time, final transform hash\n"
         "  --window WxH            open the window at W by H pixels (default 1280x720)\n"
         "  --help                  show this text\n";
}

ParseResult parseOptions(const std::vector<std::string>& args) {
  ParseResult r;
  Options& o = r.options;
  using Setter = std::function<std::string(const std::string&)>;
  auto positive = [](float& target) -> Setter {
    return [&target](const std::string& v) -> std::string {
      float f = 0;
      if (!toFloat(v, f) || f <= 0.f) return "expects a positive number";
      target = f;
      return {};
    };
  };
  float seconds = 0.f;
  int memory = 0, frames = 0;
  auto inRange = [](std::optional<int>& target, int last, const char* what) -> Setter {
    return [&target, last, what](const std::string& v) -> std::string {
      int n = 0;
      if (!toInt(v, n) || n < 0 || n > last)
        return std::string("expects ") + what + " from 0 to " + std::to_string(last);
      target = n;
      return {};
    };
  };
  const std::map<std::string, Setter> withValue = {
      {"--scene",
       [&](const std::string& v) {
         o.scene = v;
         return std::string();
       }},
      {"--seconds",
       [&](const std::string& v) {
         std::string e = positive(seconds)(v);
         if (e.empty()) o.seconds = seconds;
         return e;
       }},
      {"--frame-dt",
       [&](const std::string& v) {
         std::string e = positive(o.frameDt)(v);
         return e.empty() && o.frameDt > 0.25f ? std::string("must be at most 0.25") : e;
       }},
      {"--data-dir",
       [&](const std::string& v) {
         o.dataDir = v;
         return std::string();
       }},
      {"--assets",
       [&](const std::string& v) {
         o.assetsDir = v;
         return std::string();
       }},
      {"--remote-config",
       [&](const std::string& v) {
         o.remoteConfig = v;
         return std::string();
       }},
      {"--memory-mb",
       [&](const std::string& v) {
         if (!toInt(v, memory) || memory < 0)
           return std::string("expects a whole number of megabytes");
         o.memoryMB = memory;
         return std::string();
       }},
      {"--screenshot",
       [&](const std::string& v) {
         o.screenshot = v;
         return std::string();
       }},
      {"--after-seconds",
       [&](const std::string& v) {
         std::string e = positive(o.afterSeconds)(v);
         o.afterSecondsGiven = e.empty();
         return e;
       }},
      {"--level", inRange(o.level, 14, "a level")},
      {"--car", inRange(o.car, 4, "a vehicle")},
      {"--view", inRange(o.view, 3, "a view")},
      {"--window",
       [&](const std::string& v) {
         const std::size_t x = v.find('x');
         int w = 0, h = 0;
         if (x == std::string::npos || !toInt(v.substr(0, x), w) || !toInt(v.substr(x + 1), h) ||
             w < 64 || h < 64 || w > 16384 || h > 16384)
           return std::string("expects WIDTHxHEIGHT, each 64 to 16384 pixels");
         o.windowWidth = w, o.windowHeight = h;
         return std::string();
       }},
      {"--bench-frames",
       [&](const std::string& v) {
         if (!toInt(v, frames) || frames <= 0)
           return std::string("expects a positive whole number");
         o.benchFrames = frames;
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
    } else if (auto it = withValue.find(a); it != withValue.end()) {
      if (i + 1 >= args.size()) return r.error = a + " needs a value", r;
      if (std::string e = it->second(args[++i]); !e.empty()) return r.error = a + " " + e, r;
    } else {
      return r.error = "unknown option \"" + a + "\" (see --help)", r;
    }
  }
  return r;
}

}  // namespace app
