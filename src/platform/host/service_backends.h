/// The outside services as the host provides them to an engine (implemented in src/services/):
/// the remote-configuration client and the ad networks that stay unstarted in this build.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/main_thread_queue.h"
#include "platform/remote_config.h"
#include "platform/services.h"

namespace eng {

/// RemoteConfig over a file path, a file:// URL or an http(s):// URL, fetching on its own worker
/// thread; active values persist under `dataDir`. The queue must outlive the client.
std::shared_ptr<RemoteConfig> makeRemoteConfigClient(std::string source,
                                                     std::filesystem::path dataDir,
                                                     MainThreadQueue& queue);

/// Provides the three ad networks, unstarted, under their interface types.
void provideUnstartedAdNetworks(Services& services);

}  // namespace eng
