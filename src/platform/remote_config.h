/// The remote-configuration service as the game sees it: fetch, activate, read a key as text or
/// boolean. Completions run only on the main thread, from the MainThreadQueue given to the
/// implementation; none runs after the service is destroyed. Reads are main-thread calls and see
/// the active values.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

enum class TaskStatus { Running, Canceled, Faulted, Completed };

/// The outcome handed to a completion. `error` is one line meant for the log; empty on success.
struct TaskResult {
  TaskStatus status = TaskStatus::Running;
  std::string error;
};

/// Values are texts under text keys. A fetch sets the fetched values aside; an activation makes
/// them the active ones, which every read sees from then on and which survive a restart of the app.
/// Destroying the service cancels outstanding work; completions that have not run yet are dropped.
class RemoteConfig {
 public:
  using Done = std::function<void(const TaskResult&)>;

  virtual ~RemoteConfig() = default;

  /// Asks the source for its document. maxCacheAgeSeconds 0 always asks; a positive age reuses the
  /// last fetched document if it is younger than that. A fetch that fails changes no values.
  virtual void fetchAsync(double maxCacheAgeSeconds, Done onDone) = 0;
  /// Makes the last fetched values active (completes without change if nothing new was fetched).
  virtual void activateAsync(Done onDone = {}) = 0;

  /// The active text of `key`; an undefined key gives the empty text.
  virtual std::string getText(std::string_view key) const = 0;
  virtual bool hasValue(std::string_view key) const = 0;

  /// Reads getText(key) with parseBoolean. A text that is no boolean reads false and writes one
  /// error line naming the key and the text; it never throws.
  bool getBoolean(std::string_view key) const;

  /// Ignoring case: "1" "true" "t" "yes" "y" "on" are true; "0" "false" "f" "no" "n" "off" and the
  /// empty text are false; anything else is nullopt.
  static std::optional<bool> parseBoolean(std::string_view text);
};

}  // namespace eng
