/// The services core as the game sees it: a dependency check, analytics events, crash reports and
/// push messaging. Every call is thread-safe. The dependency check's continuation runs on the
/// core's own thread; messaging tasks, messages and tokens are delivered on the main thread, and
/// never after the core is destroyed. Handlers are kept for the core's lifetime.
#pragma once

#include <array>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/remote_config.h"

namespace eng {

/// The outcome of the dependency check. UnavailableOther (7) is what is held before any check.
enum class DependencyStatus {
  Available,
  UnavailableDisabled,
  UnavailableInvalid,
  UnavailableMissing,
  UnavailablePermission,
  UnavailableUpdateRequired,
  UnavailableUpdating,
  UnavailableOther
};
inline constexpr std::array<std::string_view, 8> kDependencyStatusNames{
    "Available",           "UnavailableDisabled",   "UnavailableInvalid",
    "UnavailableMissing",  "UnavailablePermission", "UnavailableUpdateRequired",
    "UnavailableUpdating", "UnavailableOther"};
inline std::string_view dependencyStatusName(DependencyStatus status) {
  return kDependencyStatusNames[static_cast<std::size_t>(status)];
}

/// Events by name. logEvent throws std::invalid_argument for a name that is not 1 to 40 letters,
/// digits or '_' starting with a letter; what to do about it is the caller's choice.
class Analytics {
 public:
  virtual ~Analytics() = default;
  virtual void setCollectionEnabled(bool on) = 0;
  /// An event without parameters; dropped while collection is off.
  virtual void logEvent(std::string_view name) = 0;
};

class CrashReports {
 public:
  virtual ~CrashReports() = default;
  virtual void setCollectionEnabled(bool on) = 0;
  /// Records a caught (non-fatal) exception with its type, message and the current stack;
  /// dropped while collection is off.
  virtual void recordException(const std::exception& error) = 0;
};

enum class MessagingError { Unknown, InvalidTopic, PermissionDenied, ServiceUnavailable, Timeout };
inline constexpr std::array<std::string_view, 5> kMessagingErrorNames{
    "Unknown", "InvalidTopic", "PermissionDenied", "ServiceUnavailable", "Timeout"};
inline std::string_view messagingErrorName(MessagingError error) {
  return kMessagingErrorNames[static_cast<std::size_t>(error)];
}

/// The enum value whose name is `name`, for the tables above.
template <class E, std::size_t N>
std::optional<E> fromName(const std::array<std::string_view, N>& names, std::string_view name) {
  for (std::size_t i = 0; i < N; ++i)
    if (names[i] == name) return static_cast<E>(i);
  return std::nullopt;
}

/// An error inside a failed task: the services' own kind carries a messaging error; a group holds
/// further errors (which may be groups again) and has no text of its own that matters.
struct ServiceError {
  std::string text;  ///< the error's full text
  std::optional<MessagingError> messagingError;
  std::vector<ServiceError> inner;
};

struct ServiceTask {
  TaskStatus status = TaskStatus::Running;
  std::optional<ServiceError> error;  ///< set when faulted
};

/// A push message as it arrives. Texts are outside input: the log escapes them; clip long ones.
struct PushMessage {
  struct Notification {
    std::string title, body;
    std::optional<std::string> androidChannelId;  ///< set when the Android parameters are there
  };
  std::optional<Notification> notification;
  std::string from;  ///< the sender; may be empty
  std::optional<std::string> link;
  std::vector<std::pair<std::string, std::string>> data;  ///< in the order they were sent
};

class Messaging {
 public:
  using TaskDone = std::function<void(const ServiceTask&)>;

  virtual ~Messaging() = default;
  virtual void addMessageHandler(std::function<void(const PushMessage&)> handler) = 0;
  /// The token is a secret of the device: never log or show it.
  virtual void addTokenHandler(std::function<void(const std::string& token)> handler) = 0;
  virtual void subscribeAsync(std::string topic, TaskDone done) = 0;
  virtual void requestPermissionAsync(TaskDone done) = 0;
  /// Whether a registration token is requested at start-up; the switch persists across runs.
  virtual bool tokenRegistrationOnInitEnabled() const = 0;
  virtual void setTokenRegistrationOnInitEnabled(bool on) = 0;
};

class ServicesCore {
 public:
  virtual ~ServicesCore() = default;
  /// Checks, and repairs where it can, what the services need; `continuation` runs once, on the
  /// core's own thread (never the main thread), with the outcome.
  virtual void checkAndFixDependenciesAsync(std::function<void(DependencyStatus)> continuation) = 0;
  virtual void setLogLevelDebug(bool on) = 0;
  virtual Analytics& analytics() = 0;
  virtual CrashReports& crashReports() = 0;
  virtual Messaging& messaging() = 0;
};

}  // namespace eng
