/// A RemoteConfig for game tests: serves a document held in memory, completes fetches and
/// activations through the engine's main-thread queue (so handlers run between frames, as with the
/// real client), and can hold fetches until the test releases them or fail them on purpose.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/main_thread_queue.h"
#include "platform/remote_config.h"

namespace test {

class FakeRemoteConfig final : public eng::RemoteConfig {
 public:
  explicit FakeRemoteConfig(eng::MainThreadQueue& queue) : queue_(queue) {}

  /// The outcome of every later fetch.
  eng::TaskStatus outcome = eng::TaskStatus::Completed;
  /// While set, fetches wait for release().
  bool hold = false;
  /// What the source serves; a completed fetch sets it aside, an activation makes it active.
  std::map<std::string, std::string, std::less<>> served;
  /// The active values that reads see (as left by an earlier run's activation).
  std::map<std::string, std::string, std::less<>> active;

  int fetches = 0;
  int activations = 0;
  std::vector<double> cacheAges;

  /// Completes every held fetch with `outcome`, on the next drain.
  void release();

  void fetchAsync(double maxCacheAgeSeconds, Done onDone) override;
  void activateAsync(Done onDone) override;
  std::string getText(std::string_view key) const override;
  bool hasValue(std::string_view key) const override;

 private:
  void complete(Done onDone);

  eng::MainThreadQueue& queue_;
  std::map<std::string, std::string, std::less<>> fetched_;
  std::vector<Done> held_;
};

}  // namespace test
