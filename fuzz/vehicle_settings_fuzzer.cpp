// The vehicle package's settings file (assets/vehicle-settings.json): any bytes. A file that
// parses must hold only values the package can use.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/vehicle.h"
#include "support/harness_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path file = fuzz::makeWorkDir("settings") / "vehicle-settings.json";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  vehiclekit::VehicleSettings settings;
  std::string error;
  if (vehiclekit::VehicleSettings::parse(file, settings, error)) {
    if (!std::isfinite(settings.tiltSensitivity) || settings.tiltSensitivity <= 0) std::abort();
  } else if (error.empty()) {
    std::abort();  // a refusal always says why
  }
  return 0;
}
