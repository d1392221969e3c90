// Tuning files: assets/vehicles/<name>.json, read strictly and range-checked field by field.

#include <algorithm>
#include <cmath>
#include <tuple>

#include "platform/asset_folder.h"
#include "platform/json_reader.h"
#include "platform/log.h"
#include "vehiclekit/vehicle_tuning.h"

namespace vehiclekit {
namespace {

// The game's own tunings: the folder the search finds when no --assets names one.
std::filesystem::path stockAssetsDir() {
  return eng::findAssetsDir({}).dir;
}

using Range = eng::JsonRange;

// The third value, true, shuts out the lower end: kPositive refuses 0, kNonNegative takes it.
constexpr Range kPositive{0, 1e7, true};
constexpr Range kNonNegative{0, 1e7};
constexpr Range kRpm{0, 30000, true};
constexpr Range kRatio{0, 50, true};
constexpr Range kShare{0, 1, true};  // (0, 1]

struct FloatField {
  const char* name;
  float VehicleTuning::*member;
  Range range;
};

// One row per plain float: its JSON key, the member it fills and the range it must lie in. A new
// float in VehicleTuning needs a row here before a file can set it. Rules between fields, such as
// upshiftRpm above downshiftRpm, cannot be put in a row and stay in validateTuning.
const FloatField kFloatFields[] = {
    {"massKg", &VehicleTuning::massKg, {1, 1e6, false}},
    {"shapeLiftY", &VehicleTuning::shapeLiftY, {-10, 10}},
    {"suspensionRestLength", &VehicleTuning::suspensionRestLength, {0, 5, true}},
    {"suspensionTravel", &VehicleTuning::suspensionTravel, {0, 5}},
    {"springRate", &VehicleTuning::springRate, kPositive},
    {"damperCompression", &VehicleTuning::damperCompression, kNonNegative},
    {"damperRelaxation", &VehicleTuning::damperRelaxation, kNonNegative},
    {"maxSuspensionForce", &VehicleTuning::maxSuspensionForce, kPositive},
    {"antiRollFront", &VehicleTuning::antiRollFront, kNonNegative},
    {"antiRollRear", &VehicleTuning::antiRollRear, kNonNegative},
    {"gripPeak", &VehicleTuning::gripPeak, {0, 10, true}},
    {"gripLocked", &VehicleTuning::gripLocked, kShare},
    {"peakSlip", &VehicleTuning::peakSlip, {0, 0.99, true}},
    {"rollInfluence", &VehicleTuning::rollInfluence, {0, 1}},
    {"idleRpm", &VehicleTuning::idleRpm, kRpm},
    {"maxRpm", &VehicleTuning::maxRpm, kRpm},
    {"launchRpm", &VehicleTuning::launchRpm, kRpm},
    {"engineBrakeNm", &VehicleTuning::engineBrakeNm, {0, 1e5}},
    {"startDuration", &VehicleTuning::startDuration, {0, 60}},
    {"reverseRatio", &VehicleTuning::reverseRatio, kRatio},
    {"finalDrive", &VehicleTuning::finalDrive, kRatio},
    {"drivelineEfficiency", &VehicleTuning::drivelineEfficiency, kShare},
    {"shiftTime", &VehicleTuning::shiftTime, {0, 10}},
    {"upshiftRpm", &VehicleTuning::upshiftRpm, kRpm},
    {"downshiftRpm", &VehicleTuning::downshiftRpm, kRpm},
    {"maxReverseKmh", &VehicleTuning::maxReverseKmh, {0, 500, true}},
    {"brakeTorqueFront", &VehicleTuning::brakeTorqueFront, {0, 1e5}},
    {"brakeTorqueRear", &VehicleTuning::brakeTorqueRear, {0, 1e5}},
    {"handbrakeTorque", &VehicleTuning::handbrakeTorque, {0, 1e5}},
    {"maxSteerLowDeg", &VehicleTuning::maxSteerLowDeg, {0, 79.9, true}},
    {"maxSteerHighDeg", &VehicleTuning::maxSteerHighDeg, {0, 79.9}},
    {"steerFadeKmh", &VehicleTuning::steerFadeKmh, {0, 1000, true}},
    {"steerRateDegPerS", &VehicleTuning::steerRateDegPerS, {0, 1e4, true}},
    {"dragArea", &VehicleTuning::dragArea, {0, 100}},
    {"rollingResistance", &VehicleTuning::rollingResistance, {0, 1}},
    {"coastStopSpeed", &VehicleTuning::coastStopSpeed, {0, 20}},
    {"coastStopDecel", &VehicleTuning::coastStopDecel, {0, 20}},
    {"throttleRampInS", &VehicleTuning::throttleRampInS, {0, 5}},
    {"throttleRampOutS", &VehicleTuning::throttleRampOutS, {0, 5}},
    {"steerRampInS", &VehicleTuning::steerRampInS, {0, 5}},
    {"steerRampOutS", &VehicleTuning::steerRampOutS, {0, 5}},
    {"creepKmh", &VehicleTuning::creepKmh, {0, 20}},
    {"creepAccel", &VehicleTuning::creepAccel, {0, 10}},
    {"liftOffDecel", &VehicleTuning::liftOffDecel, {0, 20}},
    {"turboTorqueGain", &VehicleTuning::turboTorqueGain, {0, 10}},
    {"boostTorqueGain", &VehicleTuning::boostTorqueGain, {0, 10}},
    {"startingFuel", &VehicleTuning::startingFuel, {0, 1e9}},
    {"accel0to50MinS", &VehicleTuning::accel0to50MinS, {0, 1000}},
    {"accel0to50MaxS", &VehicleTuning::accel0to50MaxS, {0, 1000}},
    {"brake50to0MinM", &VehicleTuning::brake50to0MinM, {0, 1e4}},
    {"brake50to0MaxM", &VehicleTuning::brake50to0MaxM, {0, 1e4}},
    {"minTopSpeedKmh", &VehicleTuning::minTopSpeedKmh, {0, 1000}},
};

void readVec3(const eng::JsonValue& v, const Range& r, Vec3f& out) {
  float f[3];
  v.decimals(f, 3, r);
  out = {f[0], f[1], f[2]};
}

// A key left out keeps the default of WheelDef, so a wheel without "driven" is not driven. The
// wheel does not say which corner it is; that comes from its place in the list.
WheelDef readWheel(const eng::JsonValue& v) {
  WheelDef w;
  v.object([&](eng::JsonObject& o) {
    if (auto c = o.optional("connection")) readVec3(*c, {-20, 20}, w.connection);
    if (auto r = o.optional("radius")) w.radius = r->decimal({0, 5, true});
    if (auto r = o.optional("width")) w.width = r->decimal({0, 5, true});
    if (auto i = o.optional("inertia")) w.inertia = i->decimal({0, 1000, true});
    if (auto s = o.optional("suspensionLength")) w.suspensionLength = s->decimal({0, 5});
    if (auto s = o.optional("steered")) w.steered = s->flag();
    if (auto d = o.optional("driven")) w.driven = d->flag();
    if (auto h = o.optional("handbrake")) w.handbrake = h->flag();
  });
  return w;
}

// Writes only the keys that are present, so t must come in holding the defaults. Lists are
// replaced as a whole and never merged with what t held.
void readTuning(eng::JsonObject& o, VehicleTuning& t) {
  for (const FloatField& f : kFloatFields)
    if (auto v = o.optional(f.name)) t.*f.member = v->decimal(f.range);
  if (auto v = o.optional("halfExtents")) readVec3(*v, {0, 20, true}, t.halfExtents);
  if (auto v = o.optional("hasTurbo")) t.hasTurbo = v->flag();
  if (auto v = o.optional("hasBoost")) t.hasBoost = v->flag();
  if (auto v = o.optional("wheels")) {
    t.wheels.clear();
    for (const eng::JsonValue& w : v->items()) t.wheels.push_back(readWheel(w));
  }
  if (auto v = o.optional("torqueCurve")) {
    t.torqueCurve.clear();
    for (const eng::JsonValue& p : v->items()) {
      // Each point is a pair, so [3000, 200] means 200 Nm at 3000 rpm. Asking for two items at
      // least and at most is what allows the fixed indexes below.
      const std::vector<eng::JsonValue> rpmAndTorque = p.items(2, 2);
      t.torqueCurve.push_back(
          {rpmAndTorque[0].decimal({0, 30000}), rpmAndTorque[1].decimal({0, 1e5})});
    }
  }
  // The three plain float lists share one reader. Each is cleared before filling because absLevels
  // and tcsLevels have defaults: without that, a file giving 1 and 0.5 for ABS would end up with
  // nine levels instead of two.
  for (auto [name, list, range] :
       {std::tuple{"forwardRatios", &VehicleTuning::forwardRatios, kRatio},
        std::tuple{"absLevels", &VehicleTuning::absLevels, Range{0, 1}},
        std::tuple{"tcsLevels", &VehicleTuning::tcsLevels, Range{0, 1}}})
    if (auto v = o.optional(name)) {
      (t.*list).clear();
      for (const eng::JsonValue& item : v->items()) (t.*list).push_back(item.decimal(range));
    }
}

// Names become file names, so nothing but a plain stem is accepted.
bool plainName(std::string_view name) {
  // Dots and slashes are refused along with capitals, so "../sedan" or "sedan.json" cannot pass as
  // a name. The letters are compared directly, which keeps the result independent of the locale.
  return !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

}  // namespace

// Reads into a local tuning and moves it to out only after both the reading and validateTuning
// succeed, so a refused file leaves out as it was.
bool loadTuningFile(const std::filesystem::path& file, VehicleTuning& out, std::string& error) {
  VehicleTuning t;
  // Set before validateTuning runs, because its messages quote the name: sedan.json becomes
  // "sedan".
  t.name = file.stem().string();
  const auto read = [&](const eng::JsonValue& doc) {
    doc.object([&](eng::JsonObject& o) { readTuning(o, t); });
  };
  if (!eng::readJsonFile(file, read, error)) return false;
  // Runs once the whole file is in, because its rules compare fields that may stand in any order
  // in the JSON or be left at their defaults.
  if (std::string problem = validateTuning(t); !problem.empty())
    return error = file.string() + ": " + problem, false;
  out = std::move(t);
  return true;
}

// The name is checked before it becomes part of a path. Then the given folder is tried, then the
// stock one, and the first file that exists is the one loaded.
bool loadStockTuning(const std::filesystem::path& assetsDir, std::string_view name,
                     VehicleTuning& out, std::string& error) {
  if (!plainName(name))
    return error = "tuning name \"" + std::string(name) +
                   "\" is not a plain name (lower-case letters, digits, '_')",
           false;
  const std::string fileName = std::string(name) + ".json";
  auto file = assetsDir / "vehicles" / fileName;
  // With an error code, is_regular_file answers false for a missing folder instead of throwing,
  // and the fallback below can take over.
  std::error_code ec;
  // An assets folder that brings no tunings of its own (a test's, a mod's) uses the stock ones.
  if (!std::filesystem::is_regular_file(file, ec)) file = stockAssetsDir() / "vehicles" / fileName;
  // By now file points into the stock folder, so the message names that path and not the one tried
  // first.
  if (!std::filesystem::is_regular_file(file, ec))
    return error = "no tuning \"" + std::string(name) + "\" (" + file.string() + " is missing)",
           false;
  // A file that exists but is refused ends here with its error; the stock tuning of the same name
  // does not stand in for it.
  return loadTuningFile(file, out, error);
}

// Reads only the given folder, without the fallback of loadStockTuning, so a folder with no
// tunings gives an empty list.
std::vector<VehicleTuning> loadStockTunings(const std::filesystem::path& assetsDir) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  // If the folder cannot be opened, the iterator starts at its end: the loop does nothing, ec is
  // logged below and the result is empty. The extension must match exactly, so "sedan.JSON" is
  // passed over.
  for (const auto& e : std::filesystem::directory_iterator(assetsDir / "vehicles", ec))
    if (e.path().extension() == ".json") files.push_back(e.path());
  if (ec) eng::Log::error("VEHICLE: " + (assetsDir / "vehicles").string() + ": " + ec.message());
  // Directory order is unspecified; sorting the paths gives the same list order on each run.
  std::sort(files.begin(), files.end());
  std::vector<VehicleTuning> tunings;
  for (const auto& f : files) {
    VehicleTuning t;
    std::string error;
    if (loadTuningFile(f, t, error))
      tunings.push_back(std::move(t));
    else
      eng::Log::error("VEHICLE: " + error);
  }
  return tunings;
}

// Turns the error text into a log line, for callers that only get true or false.
bool stockTuning(std::string_view name, VehicleTuning& out) {
  std::string error;
  if (loadStockTuning(stockAssetsDir(), name, out, error)) return true;
  eng::Log::error("VEHICLE: " + error);
  return false;
}

std::vector<VehicleTuning> stockTunings() {
  return loadStockTunings(stockAssetsDir());
}

namespace {
// The caller gets a tuning with the asked name even on failure, so it must run validateTuning to
// notice that the load failed. The name is set after the reset, which would otherwise clear it.
VehicleTuning named(std::string_view name) {
  VehicleTuning t;
  if (!stockTuning(name, t)) {
    t = VehicleTuning{};
    t.name = std::string(name);  // no wheels: validateTuning refuses it
  }
  return t;
}
}  // namespace

// Like the getters below, this reads and checks its file again on each call, so keep the result
// rather than calling it every step.
VehicleTuning hatchbackTuning() {
  return named("hatchback");
}
VehicleTuning sedanTuning() {
  return named("sedan");
}
VehicleTuning suvTuning() {
  return named("suv");
}
VehicleTuning pickupTuning() {
  return named("pickup");
}
// The file stem has an underscore, so the file looked for is sports_car.json.
VehicleTuning sportsCarTuning() {
  return named("sports_car");
}

}  // namespace vehiclekit
