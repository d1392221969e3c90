/// Records every level played on an engine, fixed step by fixed step, as a Replay: the input the
/// player's vehicle took in each step (the vehicle package's DriverInputTap) and each gear request
/// with where it fell between or inside the steps. A run closes at the step its level ended in (or
/// at the end of the frame, for an ending between steps, such as a park press): its result,
/// seconds and transform hash are taken there, before a later step can move anything, and the
/// closed run goes to the listener. A level left before its ending is dropped, and so is one that
/// runs past kMaxReplaySteps; stopWhen() keeps one whose driver gives up.
///
/// play() turns the next level into a replay of a recorded run: each step takes the recorded
/// input, the recorded gear requests are made again where they fell, and the run closes where
/// the recorded one did (or where its level ends, if sooner), recorded like any other.
///
/// It takes the engine's step and frame observers, DriverInputTap and run listeners, and gives
/// them back when it goes; it must go before the engine. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "app/replay_file.h"
#include "platform/handle.h"
#include "platform/vehicle.h"

namespace eng {
class Engine;
}

namespace app {

class RunRecorder {
 public:
  explicit RunRecorder(eng::Engine& engine);
  ~RunRecorder();
  RunRecorder(const RunRecorder&) = delete;
  RunRecorder& operator=(const RunRecorder&) = delete;

  /// Called with each run as it closes, while the scene still stands where the run ended.
  void setListener(std::function<void(const Replay&)> listener) { listener_ = std::move(listener); }
  /// The next level started is driven by `script` (which should name that level and car).
  void play(Replay script);

  /// The run being recorded, or the last one closed; null before the first level.
  const Replay* run() const { return run_ ? &*run_ : nullptr; }
  bool closed() const { return closed_; }
  /// Closes the open run after the first step at which `stopped` holds, as unfinished unless its
  /// level has ended: for a driver that can give up before its level ends (the autopilot). Asked
  /// only while a run is open; empty: never.
  void stopWhen(std::function<bool()> stopped) { stopped_ = std::move(stopped); }

 private:
  void levelStarted();
  void driverInput(vehiclekit::VehicleController& vehicle, vehiclekit::DriverInput& input);
  void gearRequested(int gear);
  void afterStep();
  void afterFrame();
  /// Makes the script's gear requests of `slot` (a replay).
  void requestGears(std::uint32_t slot);
  void close();

  eng::Engine& engine_;
  std::function<void(const Replay&)> listener_;
  std::function<bool()> stopped_;
  std::optional<Replay> script_;   ///< the run play() asked for, until its level starts
  std::optional<Replay> playing_;  ///< the run being replayed
  std::size_t nextGear_ = 0;       ///< the first of playing_'s requests not made yet
  std::optional<Replay> run_;
  bool closed_ = false;
  bool ended_ = false;  ///< the level has ended; the run closes at the next step or frame end
  eng::Ref<vehiclekit::VehicleController> vehicle_;
  vehiclekit::DriverInput stepInput_;  ///< what the vehicle took in the step under way
};

}  // namespace app
