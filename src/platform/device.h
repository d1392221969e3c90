/// Facts about the device the game runs on. Tests and the command line override them
/// (`--memory-mb 1000`); the default reads the real machine. Main thread only.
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

  void setSystemMemoryMB(int mb) { memoryMB_ = mb; }
  void setScreenSize(int width, int height) {
    width_ = width;
    height_ = height;
  }
  void setPlatform(std::string name) { platform_ = std::move(name); }
  void setNow(LocalDateTime t) { fixedNow_ = t; }
  void clearNow() { fixedNow_.reset(); }
  void seedRandom(std::uint32_t seed) { rng_.seed(seed); }

 private:
  int memoryMB_;
  int width_ = 1280, height_ = 720;
  std::string platform_ = "Linux";
  std::optional<LocalDateTime> fixedNow_;
  std::mt19937 rng_;
};

}  // namespace eng
