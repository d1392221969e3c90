/// RemoteConfig over a file path, a file:// URL or an http(s):// URL, with fetches on its own
/// worker thread. A fetch asked for while another is in flight (asked and not yet delivered)
/// shares its request and its result, when that one is at least as fresh as it asks: the callers
/// of one moment cost the source one request, and a slow source one timeout. The MainThreadQueue
/// must outlive the client; jobs it leaves in the queue check that the client still lives before
/// calling back. Active values persist in <dataDir>/remote-config-active.json.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/main_thread_queue.h"
#include "platform/remote_config.h"

namespace eng {

/// Bounds on what the client accepts from a source; a document beyond any of them is rejected
/// whole.
struct RemoteConfigLimits {
  std::chrono::milliseconds timeout{5000};  ///< connect and whole-transfer timeout for http(s)
  std::size_t maxBytes = 64 * 1024;         ///< body or file size
  long maxRedirects = 3;
  int maxDepth = 16;  ///< bracket nesting; checked before parsing so hostile input cannot recurse
  std::size_t maxKeys = 1000;
  std::size_t maxKeyLength = 256;     ///< bytes
  std::size_t maxValueLength = 4096;  ///< bytes
};

using RemoteConfigValues = std::map<std::string, std::string, std::less<>>;

class RemoteConfigClient final : public RemoteConfig {
 public:
  using Limits = RemoteConfigLimits;

  /// Loads the persisted active values at once. A damaged file is logged and moved aside.
  RemoteConfigClient(std::string source, std::filesystem::path dataDir, MainThreadQueue& queue,
                     Limits limits = {});
  /// Cancels a running fetch, drops queued work and joins the worker; call on the main thread.
  ~RemoteConfigClient() override;
  RemoteConfigClient(const RemoteConfigClient&) = delete;
  RemoteConfigClient& operator=(const RemoteConfigClient&) = delete;

  void fetchAsync(double maxCacheAgeSeconds, Done onDone) override;
  void activateAsync(Done onDone = {}) override;
  std::string getText(std::string_view key) const override;
  bool hasValue(std::string_view key) const override;

  std::filesystem::path activeFile() const { return dataDir_ / "remote-config-active.json"; }

 private:
  /// The callers that one job answers, in the order they asked: one for an activation, all that
  /// joined for a fetch. Main thread only.
  struct Callers {
    double maxCacheAgeSeconds = 0;
    std::vector<Done> done;
  };
  struct Job {
    enum class Kind { Fetch, Activate } kind;
    double maxCacheAgeSeconds = 0;
    std::shared_ptr<Callers> callers;
  };
  /// Shared with the jobs posted to the queue, which may run after the client is gone.
  struct Liveness {
    bool alive = true;  // main thread only: set by the destructor, read by posted jobs
  };

  void loadPersisted();
  void run();
  TaskResult fetch(double maxCacheAgeSeconds);
  TaskResult activate();
  void deliver(std::shared_ptr<Callers> callers, TaskResult result);

  const std::string source_;
  const std::filesystem::path dataDir_;
  MainThreadQueue& queue_;
  const Limits limits_;
  std::shared_ptr<Liveness> liveness_ = std::make_shared<Liveness>();
  std::shared_ptr<Callers> openFetch_;  ///< the fetch new callers join; main thread only
  std::atomic<bool> stopping_{false};   // polled by a running transfer

  std::error_code saveError_;  // the last save's failure; the worker's alone
  std::string savedText_;      // what the active file holds after the last save; the worker's alone

  mutable std::mutex mutex_;  // guards everything below
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  RemoteConfigValues active_;
  std::optional<RemoteConfigValues> fetched_;  // last good document, kept for the cache
  std::chrono::steady_clock::time_point fetchedAt_;
  bool fetchedPending_ = false;  // fetched_ differs from what was last activated

  std::thread worker_;  // last: starts after every member above exists
};

}  // namespace eng
