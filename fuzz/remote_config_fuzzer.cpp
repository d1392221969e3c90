// The remote-config document: any bytes as the source a fetch reads and as the persisted file of
// active values a start reads. A document that is fetched and activated must be read back the
// same by the next start, and reading any of its values as a boolean must give an answer.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/log.h"
#include "platform/main_thread_queue.h"
#include "platform/remote_config.h"
#include "services/remote_config_client.h"
#include "services/remote_config_internal.h"
#include "support/harness_support.h"

namespace fs = std::filesystem;

namespace {

const fs::path& workDir() {
  static const fs::path dir = fuzz::makeWorkDir("remote");
  return dir;
}

void write(const fs::path& file, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Runs the queue until `done`; a completion that never comes is a hang, and a hang is a fault.
void waitFor(eng::MainThreadQueue& queue, const bool& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done) {
    queue.drain();
    if (std::chrono::steady_clock::now() > deadline) std::abort();
    std::this_thread::yield();
  }
}

// Every key of the document, read as text and as a boolean.
std::vector<std::string> readAll(const eng::RemoteConfig& config,
                                 const eng::RemoteConfigValues& keys) {
  std::vector<std::string> out;
  for (const auto& [key, value] : keys) {
    out.push_back(config.getText(key));
    const bool flag = config.getBoolean(key);
    const auto parsed = eng::RemoteConfig::parseBoolean(out.back());
    if (parsed && *parsed != flag) std::abort();
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::silenceLog();
  const fs::path dir = workDir();
  const fs::path source = dir / "source.json", dataDir = dir / "data";
  std::error_code ec;
  fs::remove_all(dataDir, ec);
  fs::create_directories(dataDir);
  write(source, data, size);

  eng::RemoteConfigLimits limits;
  const auto document = eng::remote_config::parseDocument(
      std::string_view(reinterpret_cast<const char*>(data), size), limits);
  if (document.ok) {
    // What the client writes for the next start is a document the client accepts.
    const auto again = eng::remote_config::parseDocument(
        eng::remote_config::serializeDocument(document.values), limits);
    if (!again.ok || again.values != document.values) std::abort();
  }
  // Reading a source also bounds its size, before any parsing.
  const bool accepted = document.ok && size <= limits.maxBytes;

  eng::MainThreadQueue queue;
  std::vector<std::string> activeValues;
  {
    eng::RemoteConfigClient client(source.string(), dataDir, queue, limits);
    bool fetched = false, activated = false;
    eng::TaskStatus status = eng::TaskStatus::Running;
    client.fetchAsync(0, [&](const eng::TaskResult& r) {
      status = r.status;
      fetched = true;
    });
    waitFor(queue, fetched);
    if ((status == eng::TaskStatus::Completed) != accepted) std::abort();
    client.activateAsync([&](const eng::TaskResult&) { activated = true; });
    waitFor(queue, activated);
    if (accepted) activeValues = readAll(client, document.values);
  }
  if (accepted) {
    // The next start reads the activated values from its own file.
    eng::RemoteConfigClient next("", dataDir, queue, limits);
    if (readAll(next, document.values) != activeValues) std::abort();
  }

  // The same bytes as the persisted file a start finds: kept when good, set aside when not.
  fs::remove_all(dataDir, ec);
  fs::create_directories(dataDir);
  write(dataDir / "remote-config-active.json", data, size);
  eng::RemoteConfigClient start("", dataDir, queue, limits);
  if (accepted) readAll(start, document.values);
  return 0;
}
