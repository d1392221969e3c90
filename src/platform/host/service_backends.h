/// The outside services as the host provides them to an engine (implemented in src/services/):
/// the forms of their ids in the settings, the remote-configuration client, the sandbox ad
/// networks and services core, and the ad networks that never start; and the one hold on the
/// engine a service's full-screen view needs.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/input.h"
#include "platform/main_thread_queue.h"
#include "platform/remote_config.h"
#include "platform/services.h"
#include "platform/settings.h"

namespace eng {

class Engine;

/// RemoteConfig over a file path, a file:// URL or an http(s):// URL, fetching on its own worker
/// thread; active values persist under `dataDir`. The queue must outlive the client.
std::shared_ptr<RemoteConfig> makeRemoteConfigClient(std::string source,
                                                     std::filesystem::path dataDir,
                                                     MainThreadQueue& queue);

/// The forms of the ids and keys in the settings, as the ad networks define them; the app reads
/// the settings with them (eng::loadSettings).
SettingsIdForms serviceIdForms();

/// Provides the three ad networks, unstarted, under their interface types.
void provideUnstartedAdNetworks(Services& services);

/// Provides the sandbox ad networks, services core and SandboxControls, behaving as `settings`
/// say (docs/ad-networks.md). They draw in the engine's surviving scene and live as long as the
/// engine's service table holds them.
void provideSandboxServices(Engine& engine, const Settings& settings);

/// While a full-screen view of a service (an ad) shows, it holds the input, so the game does not
/// act on touches and keys meant for the view.
class InputHold {
 public:
  static void set(Input& input, bool held) { input.heldByOverlay_ = held; }
};

}  // namespace eng
