/// The sandbox push messaging: messages arrive as JSON files (push_message_file.h) dropped into
/// `<dataDir>/inbox/`; each is moved to `inbox/delivered/` once handed over, or to
/// `inbox/rejected/` with one error line when it is not a valid message, so nothing is lost. Only
/// regular files are read, and the three folders must be real folders (inbox_folder.h): a link is
/// refused with one line, never followed. The inbox is read on the worker only once a message
/// handler exists. Tasks, messages and tokens are delivered on the main thread, never after
/// destruction. The automatic token registration switch persists in `<dataDir>/messaging.json`;
/// the token itself is made fresh each run and kept nowhere.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/app_services.h"
#include "platform/main_thread_queue.h"
#include "platform/settings.h"
#include "services/background_worker.h"

namespace eng::sandbox {

class SandboxMessaging final : public Messaging {
 public:
  SandboxMessaging(std::filesystem::path dataDir, MainThreadQueue& mainThread,
                   SandboxServicesBehaviour behaviour, BackgroundWorker& worker);
  ~SandboxMessaging() override;

  void addMessageHandler(std::function<void(const PushMessage&)> handler) override;
  void addTokenHandler(std::function<void(const std::string& token)> handler) override;
  void subscribeAsync(std::string topic, TaskDone done) override;
  void requestPermissionAsync(TaskDone done) override;
  bool tokenRegistrationOnInitEnabled() const override;
  void setTokenRegistrationOnInitEnabled(bool on) override;

  /// Reads the inbox now, on the calling thread (the worker does this every poll interval).
  void readInbox();
  /// Writes `message` into the inbox, as a push service would deliver it.
  bool drop(const PushMessage& message);
  const std::filesystem::path& inbox() const { return inbox_; }

 private:
  ServiceTask outcome(const std::string& setting, const std::string& what) const;
  void toMainThread(std::function<void()> job);
  void registerToken();
  void saveSwitch(bool on);
  /// Logs that an inbox folder is refused, once for as long as the same problem lasts.
  void refuseFolder(const std::filesystem::path& folder, const std::string& why,
                    const char* consequence);

  std::filesystem::path dataDir_, inbox_;
  MainThreadQueue& mainThread_;
  SandboxServicesBehaviour behaviour_;
  BackgroundWorker& worker_;
  std::shared_ptr<bool> alive_ =
      std::make_shared<bool>(true);  ///< read and cleared on the main thread

  mutable std::mutex mutex_;
  std::vector<std::function<void(const PushMessage&)>> messageHandlers_;
  std::vector<std::function<void(const std::string&)>> tokenHandlers_;
  bool tokenOnInit_ = true;
  bool tokenIssued_ = false;
  bool polling_ = false;
  std::atomic<int> dropped_{0};

  std::mutex inboxMutex_;        ///< one inbox reader at a time; guards the two below
  std::set<std::string> stuck_;  ///< entries that could not be moved, not read again this run
  std::string folderProblem_;    ///< the last folder refusal logged
};

}  // namespace eng::sandbox
