#include "services/sandbox_messaging.h"

#include <fmt/format.h>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>

#include "platform/log.h"
#include "platform/log_text.h"
#include "services/inbox_folder.h"
#include "services/push_message_file.h"

namespace eng::sandbox {
namespace {

namespace fs = std::filesystem;

// Accepts 1 to 900 characters, each an ASCII letter, a digit or one of - _ . ~ %. The ranges are
// spelled out so that the locale has no say.
bool validTopic(const std::string& topic) {
  if (topic.empty() || topic.size() > 900) return false;
  for (char c : topic) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_' || c == '.' || c == '~' || c == '%';
    if (!ok) return false;
  }
  return true;
}

// A failed task carries its error inside a group, as the services' tasks do.
ServiceTask faulted(const std::string& what, MessagingError error) {
  // The messaging error code sits only on the inner error; the outer one has none, so a caller
  // that wants the code must look inside the group.
  ServiceError inner{what + " failed: " + std::string(messagingErrorName(error)), error, {}};
  return {TaskStatus::Faulted, ServiceError{"One or more errors occurred.", std::nullopt, {inner}}};
}

std::string freshToken() {
  std::random_device device;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token = "sbx:";
  // Each step keeps the low four bits of a random value as one hex digit, so the token is 4 + 64 =
  // 68 characters long.
  for (int i = 0; i < 64; ++i) token += kHex[device() & 15];
  return token;
}

}  // namespace

SandboxMessaging::SandboxMessaging(fs::path dataDir, MainThreadQueue& mainThread,
                                   SandboxServicesBehaviour behaviour, BackgroundWorker& worker)
    : dataDir_(std::move(dataDir)),
      inbox_(dataDir_ / "inbox"),
      mainThread_(mainThread),
      behaviour_(std::move(behaviour)),
      worker_(worker) {
  std::ifstream in(dataDir_ / "messaging.json");
  // No file means the switch was never saved, and the default of true stands without an error.
  if (!in) return;
  // Parsing without exceptions gives a discarded value for bad JSON. That is not an object, so it
  // ends in the error branch below.
  nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  auto it = doc.is_object() ? doc.find("tokenRegistrationOnInit") : doc.end();
  if (doc.is_object() && it != doc.end() && it->is_boolean() && doc.size() == 1)
    tokenOnInit_ = it->get<bool>();
  else
    Log::error(
        "MESSAGING: messaging.json is not {\"tokenRegistrationOnInit\": true|false}; "
        "using true");
}

// Jobs still in the main thread queue hold their own share of this flag; they find it false and do
// nothing.
SandboxMessaging::~SandboxMessaging() {
  *alive_ = false;
}

void SandboxMessaging::toMainThread(std::function<void()> job) {
  mainThread_.post([alive = alive_, job = std::move(job)] {
    if (*alive) job();
  });
}

void SandboxMessaging::addMessageHandler(std::function<void(const PushMessage&)> handler) {
  std::lock_guard lock(mutex_);
  messageHandlers_.push_back(std::move(handler));
  // Only the first handler starts the polling. The flag is tested and set under the lock, so two
  // handlers added at once cannot start it twice.
  if (polling_) return;
  // Messages wait in the inbox until someone listens for them.
  polling_ = true;
  worker_.every(behaviour_.inboxPollSeconds, [this] { readInbox(); });
}

void SandboxMessaging::addTokenHandler(std::function<void(const std::string&)> handler) {
  {
    // The lock ends with this block because registerToken() takes the same mutex, which is not
    // recursive.
    std::lock_guard lock(mutex_);
    tokenHandlers_.push_back(std::move(handler));
  }
  registerToken();
}

void SandboxMessaging::registerToken() {
  std::string token;
  {
    std::lock_guard lock(mutex_);
    // A token needs the switch on and a handler present, and is issued once per run. Either
    // condition may come last, so both addTokenHandler() and the switch's setter call this method.
    if (tokenIssued_ || !tokenOnInit_ || tokenHandlers_.empty()) return;
    tokenIssued_ = true;
    token = freshToken();
  }
  toMainThread([this, token] {
    std::vector<std::function<void(const std::string&)>> handlers;
    {
      std::lock_guard lock(mutex_);
      // Copied when the job runs, so a handler added after the token was issued but before this
      // point gets it too.
      handlers = tokenHandlers_;
    }
    for (auto& h : handlers) h(token);
  });
}

bool SandboxMessaging::tokenRegistrationOnInitEnabled() const {
  std::lock_guard lock(mutex_);
  return tokenOnInit_;
}

void SandboxMessaging::setTokenRegistrationOnInitEnabled(bool on) {
  {
    std::lock_guard lock(mutex_);
    tokenOnInit_ = on;
  }
  saveSwitch(on);
  if (on) registerToken();
}

void SandboxMessaging::saveSwitch(bool on) {
  std::error_code ec;
  fs::create_directories(dataDir_, ec);
  // The text goes to a temporary name and then replaces the old file by a rename, so
  // messaging.json is not rewritten in place.
  const fs::path file = dataDir_ / "messaging.json", temp = dataDir_ / "messaging.json.tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << nlohmann::json{{"tokenRegistrationOnInit", on}}.dump() << '\n';
    if (!out) return Log::error("MESSAGING: cannot write " + file.string());
  }
  fs::rename(temp, file, ec);
  if (ec) Log::error("MESSAGING: cannot write " + file.string() + " (" + ec.message() + ")");
}

// Any setting other than "canceled" or "faulted" means success. A fault whose configured name is
// not recognised is reported as Unknown.
ServiceTask SandboxMessaging::outcome(const std::string& setting, const std::string& what) const {
  if (setting == "canceled") return {TaskStatus::Canceled, std::nullopt};
  if (setting == "faulted")
    return faulted(what, fromName<MessagingError>(kMessagingErrorNames, behaviour_.faultError)
                             .value_or(MessagingError::Unknown));
  return {TaskStatus::Completed, std::nullopt};
}

void SandboxMessaging::subscribeAsync(std::string topic, TaskDone done) {
  worker_.post([this, topic = std::move(topic), done = std::move(done)] {
    ServiceTask task = outcome(behaviour_.subscribeOutcome, "Subscribe");
    // The topic is checked only when the settings let the task complete; a configured cancel or
    // fault wins over an invalid topic.
    if (task.status == TaskStatus::Completed && !validTopic(topic))
      task = faulted("Subscribe", MessagingError::InvalidTopic);
    toMainThread([done, task] {
      if (done) done(task);
    });
  });
}

void SandboxMessaging::requestPermissionAsync(TaskDone done) {
  worker_.post([this, done = std::move(done)] {
    ServiceTask task = outcome(behaviour_.permissionOutcome, "RequestPermission");
    toMainThread([done, task] {
      if (done) done(task);
    });
  });
}

void SandboxMessaging::readInbox() {
  std::lock_guard reading(inboxMutex_);
  InboxFolder inbox;
  std::string error;
  if (!inbox.open(dataDir_, error)) {
    if (!error.empty()) refuseFolder(inbox_, error, "its messages are not read");
    return;
  }
  const PushMessageLimits limits;
  for (const std::string& name : inbox.messageNames()) {
    if (stuck_.count(name)) continue;
    InboxFolder::Read file = inbox.read(name, limits.maxBytes);
    ParsedPushMessage parsed = file.text ? parsePushMessage(*file.text, limits)
                                         : ParsedPushMessage{std::nullopt, file.error};
    const char* folder = parsed.message ? "delivered" : "rejected";
    bool folderRefused = false;
    if (!inbox.moveInto(name, folder, error, folderRefused)) {
      if (folderRefused)
        return refuseFolder(inbox_ / folder, error, "inbox files stay where they are");
      // Left in place it would be read again at every poll: once is enough.
      stuck_.insert(name);
      Log::error("MESSAGING: cannot move the inbox file \"" + clipText(name, 80) + "\" to inbox/" +
                 folder + " (" + error + "); it is left unread");
      continue;
    }
    folderProblem_.clear();
    if (!parsed.message) {
      Log::error("MESSAGING: inbox file \"" + clipText(name, 80) + "\" is not a push message (" +
                 parsed.error + "); moved to inbox/rejected");
      continue;
    }
    toMainThread([this, message = std::move(*parsed.message)] {
      std::vector<std::function<void(const PushMessage&)>> handlers;
      {
        std::lock_guard lock(mutex_);
        handlers = messageHandlers_;
      }
      for (auto& h : handlers) h(message);
    });
  }
}

void SandboxMessaging::refuseFolder(const fs::path& folder, const std::string& why,
                                    const char* consequence) {
  const std::string line = "MESSAGING: " + folder.string() + " is " + why + "; " + consequence;
  if (line == folderProblem_) return;  // every poll finds it again
  folderProblem_ = line;
  Log::error(line);
}

bool SandboxMessaging::drop(const PushMessage& message) {
  std::error_code ec;
  fs::create_directories(dataDir_, ec);
  InboxFolder inbox;
  std::string error;
  if (!inbox.open(dataDir_, error, true)) return false;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  return inbox.add(fmt::format("sandbox-{}-{:06}.json", ms, ++dropped_),
                   serializePushMessage(message));
}

}  // namespace eng::sandbox
