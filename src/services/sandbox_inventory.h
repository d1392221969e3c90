/// What every sandbox ad network shares: its seeded fill decisions and its timeline of promised
/// answers. A load is decided when it is asked for and answered once its latency has passed on
/// the unscaled game clock, so a headless run with the same settings gives the same ads on the
/// same frames. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/ad_networks.h"
#include "platform/settings.h"

namespace eng::sandbox {

/// Jobs due at a time; tick() runs those that are due, earliest first (ties in the order added).
/// A job added while jobs run waits for the next tick, so no answer arrives inside the call that
/// asked for it.
class Timeline {
 public:
  void at(double time, std::function<void()> job);
  void tick(double now);
  void clear() { jobs_.clear(); }
  bool empty() const { return jobs_.empty(); }

 private:
  struct Job {
    double time;
    std::uint64_t order;
    std::function<void()> run;
  };
  std::vector<Job> jobs_;
  std::uint64_t added_ = 0;
};

class Inventory {
 public:
  explicit Inventory(SandboxAdBehaviour behaviour);

  const SandboxAdBehaviour& behaviour() const { return behaviour_; }
  /// A different seed restarts the sequence of decisions.
  void setBehaviour(const SandboxAdBehaviour& behaviour);
  void failNextLoad() { failNext_ = true; }

  bool knows(const std::string& adUnit) const;
  /// The answer to a load of `adUnit`: empty when it fills, else why it does not. An unknown or
  /// empty id never fills; neither draws from the generator.
  std::optional<AdError> decideLoad(const std::string& adUnit);

 private:
  SandboxAdBehaviour behaviour_;
  std::mt19937 rng_;
  bool failNext_ = false;
  std::size_t nextFailure_ = 0;
};

}  // namespace eng::sandbox
