/// Facts about the device the game runs on. The host overrides them through DeviceOverrides
/// (platform/host/engine_host.h): tests, the window and `--memory-mb 1000`; the default reads the
/// real machine. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>

namespace eng {

struct LocalDateTime {
  int year = 2000, month = 1, day = 1;  ///< day of the month, 1..31
  int hour = 0, minute = 0, second = 0;
};

class Device {
 public:
  Device();

  int systemMemoryMB() const;
  int screenWidth() const;  ///< pixels; the window backend keeps it current
  int screenHeight() const;
  std::string platform() const;  ///< "Linux", or what a test set
  LocalDateTime now() const;     ///< local wall-clock date and time
  /// Uniform integer in [minInclusive, maxExclusive); returns minInclusive for an empty range.
  int randomRange(int minInclusive, int maxExclusive);

 private:
  friend class DeviceOverrides;
  int memoryMB_;
  int width_ = 1280, height_ = 720;
  std::string platform_ = "Linux";
  std::optional<LocalDateTime> fixedNow_;
  std::mt19937 rng_;
};

}  // namespace eng
