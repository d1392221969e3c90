// Tuning files: assets/vehicles/<name>.json, read strictly and range-checked field by field.

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/asset_file.h"
#include "platform/asset_folder.h"
#include "platform/log.h"
#include "vehiclekit/vehicle_tuning.h"

namespace vehiclekit {
namespace {

// The game's own tunings: the folder the search finds when no --assets names one.
std::filesystem::path stockAssetsDir() {
  return eng::findAssetsDir({}).dir;
}

using json = nlohmann::json;

// A number field's accepted range: [min, max], or (min, max] with aboveMin.
struct Range {
  double min, max;
  bool aboveMin = false;
};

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
    {"turboTorqueGain", &VehicleTuning::turboTorqueGain, {0, 10}},
    {"boostTorqueGain", &VehicleTuning::boostTorqueGain, {0, 10}},
    {"startingFuel", &VehicleTuning::startingFuel, {0, 1e9}},
    {"accel0to50MinS", &VehicleTuning::accel0to50MinS, {0, 1000}},
    {"accel0to50MaxS", &VehicleTuning::accel0to50MaxS, {0, 1000}},
    {"brake50to0MinM", &VehicleTuning::brake50to0MinM, {0, 1e4}},
    {"brake50to0MaxM", &VehicleTuning::brake50to0MaxM, {0, 1e4}},
    {"minTopSpeedKmh", &VehicleTuning::minTopSpeedKmh, {0, 1000}},
};

std::string describe(const Range& r) {
  std::ostringstream s;
  s << (r.aboveMin ? "above " : "from ") << r.min << (r.aboveMin ? " up to " : " to ") << r.max;
  return s.str();
}

bool readNumber(const json& v, const Range& r, float& out, std::string& err) {
  if (!v.is_number()) return err = "expected a number", false;
  const double d = v.get<double>();
  if (!std::isfinite(d) || d < r.min || d > r.max || (r.aboveMin && d == r.min))
    return err = v.dump() + " is out of range (" + describe(r) + ")", false;
  out = static_cast<float>(d);
  return true;
}

bool readBool(const json& v, bool& out, std::string& err) {
  if (!v.is_boolean()) return err = "expected true or false", false;
  out = v.get<bool>();
  return true;
}

bool readVec3(const json& v, const Range& r, Vec3f& out, std::string& err) {
  if (!v.is_array() || v.size() != 3) return err = "expected an array of 3 numbers", false;
  float* parts[] = {&out.x, &out.y, &out.z};
  for (int i = 0; i < 3; ++i)
    if (!readNumber(v[i], r, *parts[i], err))
      return err = "item " + std::to_string(i) + ": " + err, false;
  return true;
}

bool readWheel(const json& v, WheelDef& w, std::string& err) {
  if (!v.is_object()) return err = "expected an object", false;
  for (auto& [key, value] : v.items()) {
    std::string e;
    bool ok = key == "connection"         ? readVec3(value, {-20, 20}, w.connection, e)
              : key == "radius"           ? readNumber(value, {0, 5, true}, w.radius, e)
              : key == "width"            ? readNumber(value, {0, 5, true}, w.width, e)
              : key == "inertia"          ? readNumber(value, {0, 1000, true}, w.inertia, e)
              : key == "suspensionLength" ? readNumber(value, {0, 5}, w.suspensionLength, e)
              : key == "steered"          ? readBool(value, w.steered, e)
              : key == "driven"           ? readBool(value, w.driven, e)
              : key == "handbrake"        ? readBool(value, w.handbrake, e)
                                          : (e = "no such field", false);
    if (!ok) return err = key + ": " + e, false;
  }
  return true;
}

bool readField(const std::string& key, const json& v, VehicleTuning& t, std::string& err) {
  for (const FloatField& f : kFloatFields)
    if (key == f.name) return readNumber(v, f.range, t.*f.member, err);
  if (key == "halfExtents") return readVec3(v, {0, 20, true}, t.halfExtents, err);
  if (key == "hasTurbo") return readBool(v, t.hasTurbo, err);
  if (key == "hasBoost") return readBool(v, t.hasBoost, err);
  if (key == "wheels") {
    if (!v.is_array()) return err = "expected an array of wheels", false;
    std::vector<WheelDef> wheels(v.size());
    for (std::size_t i = 0; i < v.size(); ++i)
      if (!readWheel(v[i], wheels[i], err))
        return err = "wheel " + std::to_string(i) + ": " + err, false;
    t.wheels = std::move(wheels);
    return true;
  }
  if (key == "torqueCurve") {
    if (!v.is_array()) return err = "expected an array of [rpm, torque N m] pairs", false;
    std::vector<TorquePoint> curve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
      const json& p = v[i];
      const std::string at = "point " + std::to_string(i) + ": ";
      if (!p.is_array() || p.size() != 2) return err = at + "expected [rpm, torque N m]", false;
      if (!readNumber(p[0], {0, 30000}, curve[i].rpm, err) ||
          !readNumber(p[1], {0, 1e5}, curve[i].torqueNm, err))
        return err = at + err, false;
    }
    t.torqueCurve = std::move(curve);
    return true;
  }
  if (key == "forwardRatios") {
    if (!v.is_array()) return err = "expected an array of gear ratios", false;
    std::vector<float> ratios(v.size());
    for (std::size_t i = 0; i < v.size(); ++i)
      if (!readNumber(v[i], kRatio, ratios[i], err))
        return err = "gear " + std::to_string(i) + ": " + err, false;
    t.forwardRatios = std::move(ratios);
    return true;
  }
  return err = "no such field (docs/vehicle-tuning.md lists them)", false;
}

// Names become file names, so nothing but a plain stem is accepted.
bool plainName(std::string_view name) {
  return !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

}  // namespace

bool loadTuningFile(const std::filesystem::path& file, VehicleTuning& out, std::string& error) {
  const std::string origin = file.string();
  auto text = eng::readAssetText(file, error);
  if (!text) return false;
  json doc;
  try {
    doc = json::parse(*text);
  } catch (const json::exception& e) {
    return error = origin + ": malformed JSON: " + e.what(), false;
  }
  if (!doc.is_object()) return error = origin + ": a tuning is an object of fields", false;
  VehicleTuning t;
  t.name = file.stem().string();
  for (auto& [key, value] : doc.items()) {
    std::string err;
    if (!readField(key, value, t, err))
      return error = origin + ": field " + key + ": " + err, false;
  }
  if (std::string problem = validateTuning(t); !problem.empty())
    return error = origin + ": " + problem, false;
  out = std::move(t);
  return true;
}

bool loadStockTuning(const std::filesystem::path& assetsDir, std::string_view name,
                     VehicleTuning& out, std::string& error) {
  if (!plainName(name))
    return error = "tuning name \"" + std::string(name) +
                   "\" is not a plain name (lower-case letters, digits, '_')",
           false;
  const std::string fileName = std::string(name) + ".json";
  auto file = assetsDir / "vehicles" / fileName;
  std::error_code ec;
  // An assets folder that brings no tunings of its own (a test's, a mod's) uses the stock ones.
  if (!std::filesystem::is_regular_file(file, ec))
    file = stockAssetsDir() / "vehicles" / fileName;
  if (!std::filesystem::is_regular_file(file, ec))
    return error = "no tuning \"" + std::string(name) + "\" (" + file.string() + " is missing)",
           false;
  return loadTuningFile(file, out, error);
}

std::vector<VehicleTuning> loadStockTunings(const std::filesystem::path& assetsDir) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(assetsDir / "vehicles", ec))
    if (e.path().extension() == ".json") files.push_back(e.path());
  if (ec) eng::Log::error("VEHICLE: " + (assetsDir / "vehicles").string() + ": " + ec.message());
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
VehicleTuning named(std::string_view name) {
  VehicleTuning t;
  if (!stockTuning(name, t)) {
    t = VehicleTuning{};
    t.name = std::string(name);  // no wheels: validateTuning refuses it
  }
  return t;
}
}  // namespace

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
VehicleTuning sportsCarTuning() {
  return named("sports_car");
}

}  // namespace vehiclekit
