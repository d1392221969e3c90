/*
 * Plays a fetch and its activation in two steps, each finished by a posted callback. A completed
 * fetch copies the served values aside, and reads see them only once an activation has run.
 */
#include "game/support/fake_remote_config.h"

namespace test {

void FakeRemoteConfig::fetchAsync(double maxCacheAgeSeconds, Done onDone) {
  ++fetches;
  cacheAges.push_back(maxCacheAgeSeconds);
  if (hold) {
    held_.push_back(std::move(onDone));
    return;
  }
  complete(std::move(onDone));
}

void FakeRemoteConfig::release() {
  auto held = std::move(held_);
  held_.clear();
  // The outcome is read here, not when the fetch was made, so a test can still change it while
  // fetches are held.
  for (auto& done : held) complete(std::move(done));
}

void FakeRemoteConfig::complete(Done onDone) {
  eng::TaskResult result{outcome, outcome == eng::TaskStatus::Completed ? "" : "fake failure"};
  if (outcome == eng::TaskStatus::Completed) fetched_ = served;
  queue_.post([onDone = std::move(onDone), result] {
    if (onDone) onDone(result);
  });
}

void FakeRemoteConfig::activateAsync(Done onDone) {
  ++activations;
  queue_.post([this, onDone = std::move(onDone)] {
    // Replaces the whole map: keys absent from the last completed fetch disappear.
    active = fetched_;
    if (onDone) onDone({eng::TaskStatus::Completed, ""});
  });
}

std::string FakeRemoteConfig::getText(std::string_view key) const {
  auto it = active.find(key);
  return it == active.end() ? std::string() : it->second;
}

bool FakeRemoteConfig::hasValue(std::string_view key) const {
  return active.find(key) != active.end();
}

}  // namespace test
