// AdsManager's services: the dependency check and what follows it, push messaging, analytics
// events and the crash-report test.
#include <stdexcept>

#include "game/ads/ads_manager.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/log_text.h"

namespace {

// Push messages are outside input: every part is cut before it reaches the log, which escapes it.
constexpr std::size_t kMessagePartBytes = 200;

std::string part(const std::string& text) {
  return eng::clipText(text, kMessagePartBytes);
}

// The errors of a failed task, nested groups flattened, in order.
void leaves(const eng::ServiceError& error, std::vector<const eng::ServiceError*>& out) {
  // Only leaves are collected, so a group's own text is dropped. For example, a group holding A
  // and an inner group of B and C yields A, B, C. The pointers refer into the task's error, so the
  // list must not outlive it.
  if (error.inner.empty()) return out.push_back(&error);
  for (const eng::ServiceError& e : error.inner) leaves(e, out);
}

}  // namespace

// What the dependency callback needs, copied on the calling thread, because the callback runs on
// the services' own thread and must not read the manager's fields.
struct AdsManager::ServicesStart {
  eng::ServicesCore* core;
  eng::Ref<AdsManager> self;  // resolved only on the main thread, where the handlers run
  std::string topic;
  bool debugLog;
  // Shared ownership keeps the value alive if the manager is destroyed before the check ends. It
  // is atomic because the callback writes it from another thread.
  std::shared_ptr<std::atomic<eng::DependencyStatus>> status;
};

// Writes whatever isDebugLog holds; code that wants the flag respected tests it before logging.
void AdsManager::DebugLog(const std::string& text) const {
  eng::Log::info(text);
}

void AdsManager::ServicesInitilization() {
  eng::ServicesCore* core = servicesCore();
  if (!core) return;
  // The topic and the debug flag are fixed at this point, so changing them on the manager later
  // does not affect a check already under way.
  ServicesStart start{core, this, topic, isDebugLog, dependencyStatus_};
  core->checkAndFixDependenciesAsync([start](eng::DependencyStatus status) {
    // The services' own thread: only copies, thread-safe service calls and the log.
    start.status->store(status);
    // Any other status ends the start here: collection is not switched on and no messaging handler
    // is added. The stored status is then the only trace when debugLog is off.
    if (status != eng::DependencyStatus::Available) {
      if (start.debugLog)
        eng::Log::error("Could not resolve all Helmora dependencies: " +
                        std::string(eng::dependencyStatusName(status)));
      return;
    }
    if (start.debugLog) eng::Log::info("Enabling data collection.");
    start.core->analytics().setCollectionEnabled(true);
    start.core->crashReports().setCollectionEnabled(true);
    start.core->setLogLevelDebug(true);
    InitializeMessaging(start);
  });
}

// Called from the services' thread without a manager object, so it may use only what start
// carries. Each handler resolves self when it runs and drops the event if the manager is gone.
void AdsManager::InitializeMessaging(const ServicesStart& start) {
  eng::Messaging& messaging = start.core->messaging();
  eng::Ref<AdsManager> self = start.self;
  messaging.addMessageHandler([self](const eng::PushMessage& m) {
    if (AdsManager* a = self.get()) a->OnMessageReceived(m);
  });
  messaging.addTokenHandler([self](const std::string&) {
    if (AdsManager* a = self.get()) a->OnTokenReceived();
  });
  // Subscribing comes after both handlers are added, so a message on the topic finds its handler
  // in place.
  messaging.subscribeAsync(start.topic, [self](const eng::ServiceTask& task) {
    if (AdsManager* a = self.get()) a->LogTaskCompletion(task, "SubscribeAsync");
  });
  eng::Log::info("Helmora Messaging Initialized");
  messaging.requestPermissionAsync([self](const eng::ServiceTask& task) {
    if (AdsManager* a = self.get()) a->LogTaskCompletion(task, "RequestPermissionAsync");
  });
}

// True only for a completed task. A task still running logs nothing and returns false.
bool AdsManager::LogTaskCompletion(const eng::ServiceTask& task, const std::string& operation) {
  switch (task.status) {
    case eng::TaskStatus::Canceled:
      eng::Log::info(operation + " canceled.");
      return false;
    case eng::TaskStatus::Faulted: {
      eng::Log::info(operation + " encounted an error.");
      std::vector<const eng::ServiceError*> errors;
      // A faulted task may carry no error; the list then stays empty and the line above is the
      // whole report.
      if (task.error) leaves(*task.error, errors);
      for (const eng::ServiceError* e : errors) {
        std::string prefix;
        if (e->messagingError)
          prefix = "Error." + std::string(eng::messagingErrorName(*e->messagingError)) + ": ";
        eng::Log::info(prefix + e->text);
      }
      return false;
    }
    case eng::TaskStatus::Completed:
      eng::Log::info(operation + " completed");
      return true;
    case eng::TaskStatus::Running:
      break;
  }
  return false;
}

void AdsManager::OnMessageReceived(const eng::PushMessage& message) {
  DebugLog("Received a new message");
  if (const auto& n = message.notification) {
    DebugLog("title: " + part(n->title));
    DebugLog("body: " + part(n->body));
    if (n->androidChannelId) DebugLog("android channel_id: " + part(*n->androidChannelId));
  }
  if (!message.from.empty()) DebugLog("from: " + part(message.from));
  if (message.link) DebugLog("link: " + part(*message.link));
  if (!message.data.empty()) {
    DebugLog("data:");
    // Key and value are cut separately, so a long key cannot push its value out of the line.
    for (const auto& [key, value] : message.data) DebugLog("  " + part(key) + ": " + part(value));
  }
}

// The token is the device's secret: only its arrival is logged.
void AdsManager::OnTokenReceived() {
  DebugLog("Received a registration token");
}

void AdsManager::ToggleTokenOnInit() {
  eng::ServicesCore* core = servicesCore();
  if (!core) return;
  eng::Messaging& messaging = core->messaging();
  // The current setting is read from the service on each call and no copy is kept here, so two
  // calls in a row restore it.
  const bool on = !messaging.tokenRegistrationOnInitEnabled();
  messaging.setTokenRegistrationOnInitEnabled(on);
  eng::Log::info(std::string("Set TokenRegistrationOnInitEnabled to ") + (on ? "True" : "False"));
}

void AdsManager::LogEvent(const std::string& name) {
  if (lowMemory()) return;
  eng::ServicesCore* core = servicesCore();
  if (!core) return;
  // An exception from analytics stops here, so a failed event cannot interrupt the game code that
  // reported it.
  try {
    core->analytics().logEvent(name);
    if (isDebugLog) eng::Log::info("Logging an Event: " + name);
  } catch (const std::exception& e) {
    if (isDebugLog) eng::Log::info(std::string("Exception Generated") + e.what());
  }
}

void AdsManager::LogCaughtException() {
  DebugLog("Catching an logging an exception.");
  try {
    // Really thrown and caught, so the crash service receives an exception that has passed through
    // a handler. Without services only the log line above remains.
    throw std::logic_error("This exception should be caught");
  } catch (const std::exception& e) {
    if (eng::ServicesCore* core = servicesCore()) core->crashReports().recordException(e);
  }
}
