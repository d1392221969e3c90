/*
 * Takes due jobs out of the timeline before running them, and decides loads from one random
 * sequence tied to the seed. The mediation network asks decideLoad() first and then queues the
 * answer with at(), so the verdict is fixed before the answering job runs.
 */
#include "services/sandbox_inventory.h"

#include <algorithm>

namespace eng::sandbox {

void Timeline::at(double time, std::function<void()> job) {
  jobs_.push_back({time, added_++, std::move(job)});
}

void Timeline::tick(double now) {
  std::vector<Job> due;
  auto split = std::stable_partition(jobs_.begin(), jobs_.end(),
                                     [now](const Job& j) { return j.time > now; });
  std::move(split, jobs_.end(), std::back_inserter(due));
  // Removed before anything runs, because a job may call at() and so change jobs_.
  jobs_.erase(split, jobs_.end());
  std::sort(due.begin(), due.end(), [](const Job& a, const Job& b) {
    return a.time != b.time ? a.time < b.time : a.order < b.order;
  });
  for (Job& j : due) j.run();
}

Inventory::Inventory(SandboxAdBehaviour behaviour)
    : behaviour_(std::move(behaviour)), rng_(behaviour_.seed) {}

void Inventory::setBehaviour(const SandboxAdBehaviour& behaviour) {
  if (behaviour.seed != behaviour_.seed) {
    rng_.seed(behaviour.seed);
    nextFailure_ = 0;
  }
  behaviour_ = behaviour;
}

bool Inventory::knows(const std::string& adUnit) const {
  const auto& units = behaviour_.adUnits;
  return std::find(units.begin(), units.end(), adUnit) != units.end();
}

std::optional<AdError> Inventory::decideLoad(const std::string& adUnit) {
  if (adUnit.empty()) return AdError::InvalidRequest;
  if (!knows(adUnit)) return AdError::UnknownAdUnit;
  // 24 bits of the generator as a fraction in [0, 1): the same on every platform.
  const double draw = double(rng_() >> 8) / double(1u << 24);
  // The draw is spent even on a forced failure, so failNextLoad() does not shift the draws of
  // later loads.
  const bool fills = !failNext_ && draw < behaviour_.fillRate;
  failNext_ = false;
  if (fills) return std::nullopt;
  const auto& codes = behaviour_.loadFailureCodes;
  if (codes.empty()) return AdError::NoFill;
  // The counter walks the list in a circle: with two codes, successive failures use index 0, 1, 0.
  const std::string& code = codes[nextFailure_++ % codes.size()];
  return adErrorFromName(code).value_or(AdError::NoFill);
}

}  // namespace eng::sandbox
