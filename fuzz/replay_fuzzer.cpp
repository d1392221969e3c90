// The replay file: any bytes as a file given to --replay. A file is refused with one line, or read
// as a run whose every count and index is inside its bounds, and which reads back the same once
// written again. Each input is read as it is, and again with this build's simulation version and
// a checksum that matches, so that mutations reach the inputs behind the checksum.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "app/replay_file.h"
#include "support/harness_support.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void readOne(std::string_view bytes) {
  const app::ReplayRead r = app::readReplay(bytes);
  check(r.run.has_value() == r.error.empty());
  if (!r.run) {
    check(r.error.find('\n') == std::string::npos);
    return;
  }
  const app::Replay& run = *r.run;
  check(run.simulationVersion == app::kSimulationVersion);
  check(run.level >= 0 && run.level <= 14 && run.car >= 0 && run.car <= 4);
  check(run.steps.size() <= app::kMaxReplaySteps);
  std::uint32_t lastSlot = 0;
  for (const app::GearRequest& g : run.gears) {
    check(g.gear <= 2 && g.slot >= lastSlot && g.slot <= 2 * run.steps.size());
    lastSlot = g.slot;
  }
  for (const vehiclekit::DriverInput& in : run.steps) check(in.steer >= -127);
  const app::ReplayRead again = app::readReplay(app::encodeReplay(run));
  check(again.run && *again.run == run);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::silenceLog();
  std::string bytes(reinterpret_cast<const char*>(data), size);
  readOne(bytes);
  constexpr std::size_t kVersionAt = 8, kSmallest = 44;
  if (bytes.size() < kSmallest) return 0;
  std::memcpy(bytes.data() + kVersionAt, &app::kSimulationVersion, sizeof app::kSimulationVersion);
  app::sealReplay(bytes);
  readOne(bytes);
  return 0;
}
