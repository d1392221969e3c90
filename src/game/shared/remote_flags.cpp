/*
 * Carries a remote-config fetch from request to result and reads the active values.
 * startRemoteFetch delivers the result to the controller's handler, which passes it to
 * finishRemoteFetch before reading its keys. The service is looked up again in each function, so
 * its absence is handled at every step.
 */
#include "game/shared/remote_flags.h"

#include "game/shared/ads_calls.h"
#include "platform/component.h"
#include "platform/engine.h"
#include "platform/log.h"

namespace game {

void startRemoteFetch(eng::Component& owner, std::function<void(const eng::TaskResult&)> onEnded) {
  eng::Engine& engine = owner.engine();
  eng::Log::info("Fetching data...");
  // The completion may arrive after a scene change destroyed the controller: the handle tells.
  eng::Ref<eng::Component> alive(&owner);
  // The owner check is part of deliver, so the service path and the fallback below both have it.
  auto deliver = [alive, onEnded = std::move(onEnded)](const eng::TaskResult& result) {
    if (alive) onEnded(result);
  };
  if (eng::RemoteConfig* remote = engine.services().get<eng::RemoteConfig>()) {
    remote->fetchAsync(0.0, std::move(deliver));
    return;
  }
  // Posting, rather than calling deliver here, lets startRemoteFetch return before onEnded runs,
  // so the caller can finish its own setup first.
  engine.mainThread().post([deliver = std::move(deliver)] {
    deliver({eng::TaskStatus::Faulted, "no remote-config service is provided"});
  });
}

bool finishRemoteFetch(eng::Engine& engine, const eng::TaskResult& result, FetchLog log) {
  const bool logs = log == FetchLog::Outcomes;
  switch (result.status) {
    case eng::TaskStatus::Canceled:
      if (logs) eng::Log::info("Fetch canceled.");
      return false;
    case eng::TaskStatus::Faulted:
      if (logs) eng::Log::info("Fetch encountered an error.");
      return false;
    case eng::TaskStatus::Completed:
      if (logs) eng::Log::info("Fetch completed successfully!");
      // Nothing waits for the activation, so values read right after a true return may still be
      // the earlier ones.
      if (eng::RemoteConfig* remote = engine.services().get<eng::RemoteConfig>())
        remote->activateAsync();
      return true;
    // Running is not an outcome: it logs nothing and returns false.
    case eng::TaskStatus::Running:
      break;
  }
  return false;
}

bool readRemoteFlag(eng::Engine& engine, std::string_view key) {
  const eng::RemoteConfig* remote = engine.services().get<eng::RemoteConfig>();
  return remote && remote->getBoolean(key);
}

bool applyBannerFlag(eng::Engine& engine, std::string_view key) {
  // One read decides the logged name, the call and the returned value, so they agree; without an
  // ads object the flag is still returned.
  const bool on = readRemoteFlag(engine, key);
  if (AdsCalls* a = adsFor(on ? "ShowBanner_Mediation" : "HideBanner_Mediation"))
    on ? a->ShowBanner_Mediation() : a->HideBanner_Mediation();
  return on;
}

std::string readRemoteText(eng::Engine& engine, std::string_view key) {
  const eng::RemoteConfig* remote = engine.services().get<eng::RemoteConfig>();
  return remote ? remote->getText(key) : std::string();
}

}  // namespace game
