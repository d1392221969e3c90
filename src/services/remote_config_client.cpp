/*
 * Moves configuration values through two stages: a fetch fills fetched_, and only an activation
 * copies that into active_, which the getters read. The main thread queues jobs under mutex_, and
 * one worker runs them in the order they were asked, so an activation queued after a fetch sees
 * that fetch's result. Results travel back through the MainThreadQueue, where the callbacks run.
 * Each activation that changes the saved text also writes it to disk, and the constructor loads it
 * from there at the next start.
 */
#include "services/remote_config_client.h"

#include "platform/file_write.h"
#include "platform/host/service_backends.h"
#include "platform/log.h"
#include "platform/log_text.h"
#include "services/remote_config_internal.h"

namespace eng {

using remote_config::kQuoteBytes;
using remote_config::loggedSource;

RemoteConfigClient::RemoteConfigClient(std::string source, std::filesystem::path dataDir,
                                       MainThreadQueue& queue, Limits limits)
    : source_(std::move(source)), dataDir_(std::move(dataDir)), queue_(queue), limits_(limits) {
  // Must come before the worker starts: it writes active_ without taking the lock.
  loadPersisted();
  worker_ = std::thread([this] { run(); });
}

RemoteConfigClient::~RemoteConfigClient() {
  liveness_->alive = false;
  {
    std::lock_guard lock(mutex_);
    // Set under the lock so that the worker cannot check its wait condition, miss the change and
    // then sleep through the notify, which would hang the join. A running readSource polls the
    // same flag.
    stopping_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  worker_.join();
}

void RemoteConfigClient::fetchAsync(double maxCacheAgeSeconds, Done onDone) {
  // Joins only a fetch that accepts a cache no older than this caller does. With a fetch open at 0
  // seconds, a caller asking for 3600 joins it; with one open at 3600, a caller asking for 0
  // queues its own, which then becomes the one to join.
  if (openFetch_ && openFetch_->maxCacheAgeSeconds <= maxCacheAgeSeconds) {
    openFetch_->done.push_back(std::move(onDone));
    return;
  }
  openFetch_ = std::make_shared<Callers>(Callers{maxCacheAgeSeconds, {}});
  openFetch_->done.push_back(std::move(onDone));
  {
    std::lock_guard lock(mutex_);
    // The job shares the caller list with openFetch_, so callers can still join after the worker
    // has taken the job. The worker only passes the pointer on and never reads the list.
    jobs_.push_back({Job::Kind::Fetch, maxCacheAgeSeconds, openFetch_});
  }
  wake_.notify_one();
}

void RemoteConfigClient::activateAsync(Done onDone) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back({Job::Kind::Activate, 0, std::make_shared<Callers>(Callers{0, {onDone}})});
  }
  wake_.notify_one();
}

std::string RemoteConfigClient::getText(std::string_view key) const {
  std::lock_guard lock(mutex_);
  auto it = active_.find(key);
  return it == active_.end() ? std::string() : it->second;
}

bool RemoteConfigClient::hasValue(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return active_.find(key) != active_.end();
}

void RemoteConfigClient::loadPersisted() {
  const auto file = activeFile();
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return;
  auto body = remote_config::readSource(file.string(), limits_, stopping_);
  std::string reason = body.error;
  // A file that could not be read ends up moved aside just like one that does not parse.
  if (body.status == remote_config::SourceBody::Status::Ok) {
    auto doc = remote_config::parseDocument(body.body, limits_);
    if (doc.ok) {
      active_ = std::move(doc.values);
      return;
    }
    reason = clipText(file.string(), kQuoteBytes) + ": " + doc.error;
  }
  // Keep the damaged file for inspection, out of the way of the next save.
  auto aside = file;
  aside += ".damaged";
  std::filesystem::rename(file, aside, ec);
  Log::error("REMOTE: saved active values are damaged (" + reason + "); starting with none active" +
             (ec ? "; could not move the file aside: " + ec.message()
                 : "; moved the file to " + clipText(aside.string(), kQuoteBytes)));
}

void RemoteConfigClient::run() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // Checked before the queue, so a shutdown wins over jobs still waiting.
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    TaskResult result;
    // An exception leaving the thread function would end the process, so it becomes a Faulted
    // result and the callers still get an answer.
    try {
      result = job.kind == Job::Kind::Fetch ? fetch(job.maxCacheAgeSeconds) : activate();
    } catch (const std::exception& e) {
      result = {TaskStatus::Faulted, std::string("internal error: ") + e.what()};
      Log::error("REMOTE: " + clipText(result.error, 200));
    }
    if (result.status == TaskStatus::Canceled) {
      // Only a shutdown cancels, and then nobody is left to tell.
      Log::info("REMOTE: fetch canceled by shutdown");
      return;
    }
    deliver(std::move(job.callers), std::move(result));
  }
}

TaskResult RemoteConfigClient::fetch(double maxCacheAgeSeconds) {
  // Taken before the transfer, so the age counts from the request: values that took 3 seconds to
  // arrive are already 3 seconds old when stored.
  const auto now = std::chrono::steady_clock::now();
  if (maxCacheAgeSeconds > 0) {
    std::lock_guard lock(mutex_);
    if (fetched_ && std::chrono::duration<double>(now - fetchedAt_).count() < maxCacheAgeSeconds) {
      // A cache hit also marks the values as pending, so the next activation applies them again.
      // fetched_ lives in memory only, so the first fetch after a start reads the source whatever
      // age is allowed.
      fetchedPending_ = true;
      return {TaskStatus::Completed, {}};
    }
  }
  auto body = remote_config::readSource(source_, limits_, stopping_);
  if (body.status == remote_config::SourceBody::Status::Canceled) {
    return {TaskStatus::Canceled, body.error};
  }
  std::string reason = body.error;
  if (body.status == remote_config::SourceBody::Status::Ok) {
    auto doc = remote_config::parseDocument(body.body, limits_);
    if (doc.ok) {
      Log::info("REMOTE: fetched " + std::to_string(doc.values.size()) + " values from " +
                loggedSource(source_));
      std::lock_guard lock(mutex_);
      fetched_ = std::move(doc.values);
      fetchedAt_ = now;
      fetchedPending_ = true;
      return {TaskStatus::Completed, {}};
    }
    reason = loggedSource(source_) + ": " + doc.error;
  }
  // A failed fetch leaves fetched_, its time and active_ as they were, so the last good values
  // stay in use.
  Log::error("REMOTE: fetch failed: " + reason);
  return {TaskStatus::Faulted, reason};
}

TaskResult RemoteConfigClient::activate() {
  RemoteConfigValues values;
  {
    std::lock_guard lock(mutex_);
    if (!fetched_ || !fetchedPending_) return {TaskStatus::Completed, {}};
    // Replaces the whole map, so a key missing from the new document is gone. The copy in `values`
    // lets the disk work below run without the lock, which the getters need.
    active_ = *fetched_;
    fetchedPending_ = false;
    values = active_;
  }
  // Every scene's fetch activates again, mostly the same values: those are on disk already.
  std::string text = remote_config::serializeDocument(values);
  if (text == savedText_) return {TaskStatus::Completed, {}};
  // Replaced whole and synced, so a crash or a power loss leaves the old values or the new ones.
  const auto file = activeFile();
  std::error_code ec;
  std::filesystem::create_directories(dataDir_, ec);
  if (!ec) ec = replaceFileDurably(file, text);
  // Every scene's fetch activates again: a folder that refuses the save is said once per cause.
  if (ec && ec != saveError_)
    Log::error("REMOTE: could not save the active values to " +
               clipText(file.string(), kQuoteBytes) + " (" + ec.message() +
               "); they stay active until the app ends");
  saveError_ = ec;
  // After a failed save the remembered text is cleared, so the next activation tries to write
  // again. The result is Completed either way, since the values are active in memory.
  savedText_ = ec ? std::string() : std::move(text);
  return {TaskStatus::Completed, {}};
}

void RemoteConfigClient::deliver(std::shared_ptr<Callers> callers, TaskResult result) {
  queue_.post(
      [this, liveness = liveness_, callers = std::move(callers), result = std::move(result)] {
        // Tested through the captured shared pointer before any member is touched, because `this`
        // may already be gone.
        if (!liveness->alive) return;
        // From here on a new fetch asks again; those who joined this one hear its answer.
        if (openFetch_ == callers) openFetch_.reset();
        for (const Done& done : callers->done)
          if (done) done(result);
      });
}

std::shared_ptr<RemoteConfig> makeRemoteConfigClient(std::string source,
                                                     std::filesystem::path dataDir,
                                                     MainThreadQueue& queue) {
  return std::make_shared<RemoteConfigClient>(std::move(source), std::move(dataDir), queue);
}

}  // namespace eng
