/// A recorded run of one level as a small binary file: the level, the car, the simulation version,
/// what the driver gave each fixed step (run-length coded), the gear requests and where they fell
/// between and inside the steps, and where the run ended (result, seconds, transform hash).
/// readReplay takes any bytes (a damaged or hostile file) and either returns a run that can be
/// played or says in one line why not. The layout is docs/replays.md.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vehicle.h"

namespace app {

/// The simulation's version. Bump it with every change that moves a fixed step's result (physics,
/// the vehicle, a level, the input resolution): a replay only plays in the version that recorded
/// it. The golden test holds it to the golden hash, so a new hash needs a new version.
inline constexpr std::uint32_t kSimulationVersion = 2;

/// Runs longer than this many fixed steps (30 minutes) are refused, in a file and when recording.
inline constexpr std::uint32_t kMaxReplaySteps = 90'000;
/// Files larger than this are refused before they are read: the longest run fits in half of it.
inline constexpr std::size_t kMaxReplayBytes = 1 << 20;

/// A gear request (0 drive, 1 reverse, 2 park) and where it fell: `slot` 2k is after the first k
/// steps, between two steps (a press); 2k + 1 is during step k + 1, before its physics (the
/// autopilot, which drives in the fixed steps).
struct GearRequest {
  std::uint32_t slot = 0;
  std::uint8_t gear = 0;
  bool operator==(const GearRequest&) const = default;
};

/// How a run ended: its level failed or completed, or the run stopped first (the autopilot gave
/// up, or a replay's recorded steps ran out).
enum class RunEnd : std::uint8_t { Failed = 0, Completed = 1, Unfinished = 2 };
/// "failed", "completed", "unfinished".
const char* runEndName(RunEnd end);

struct Replay {
  std::uint32_t simulationVersion = kSimulationVersion;
  int level = 0;  ///< 0..14
  int car = 0;    ///< 0..4
  RunEnd end = RunEnd::Unfinished;
  float seconds = 0.f;  ///< the level's driven seconds when the run ended
  std::uint64_t hash = 0;
  std::vector<vehiclekit::DriverInput> steps;  ///< one per fixed step, from the level's first
  std::vector<GearRequest> gears;              ///< in slot order
  bool operator==(const Replay&) const = default;
};

/// The file's bytes. The run must be valid (levels, cars, gears and slots in range).
std::string encodeReplay(const Replay& run);

struct ReplayRead {
  std::optional<Replay> run;
  std::string error;  ///< why it was refused; empty when read
};
/// Reads a file's bytes; refuses a wrong magic, a truncated or damaged file (its checksum), counts
/// beyond the limits, a bad level, car or gear, and a run of another simulation version.
ReplayRead readReplay(std::string_view bytes);
/// Makes the checksum at the end of `bytes` (at least the header long) match what precedes it: for
/// files made by hand, in tests and the fuzzer.
void sealReplay(std::string& bytes);
/// readReplay of a file, read up to one byte past kMaxReplayBytes; a file that cannot be read is
/// refused too.
ReplayRead readReplayFile(const std::filesystem::path& file);

}  // namespace app
