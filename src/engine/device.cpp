/*
 * Answers questions about the machine: memory, screen size, platform, local time and random
 * numbers. Memory is read once at construction, and a fixed time, when set, replaces the real
 * clock.
 */
#include "platform/device.h"

#include <unistd.h>
#include <ctime>

namespace eng {
namespace {

int readSystemMemoryMB() {
  long pages = sysconf(_SC_PHYS_PAGES);
  long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  // Widened first, since long may have 32 bits: 4194304 pages of 4096 bytes give 16384.
  return static_cast<int>((static_cast<long long>(pages) * pageSize) / (1024 * 1024));
}

}  // namespace

Device::Device() : memoryMB_(readSystemMemoryMB()), rng_(std::random_device{}()) {}

int Device::systemMemoryMB() const {
  return memoryMB_;
}
int Device::screenWidth() const {
  return width_;
}
int Device::screenHeight() const {
  return height_;
}
std::string Device::platform() const {
  return platform_;
}

LocalDateTime Device::now() const {
  if (fixedNow_) return *fixedNow_;
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
          local.tm_hour,        local.tm_min,     local.tm_sec};
}

int Device::randomRange(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // The distribution includes both ends, hence the minus one: 0 and 3 give 0, 1 or 2.
  std::uniform_int_distribution<int> dist(minInclusive, maxExclusive - 1);
  return dist(rng_);
}

}  // namespace eng
