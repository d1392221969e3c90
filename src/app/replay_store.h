/// The replays folder (`<data folder>/replays/`): each closed run is saved as
/// `level-LL-car-C-NNNNNN.replay`, numbered on from the newest of its level and car, of which the
/// newest kKeptRuns stay; a completed run that beats the best of its level and car (or the first
/// one) is also kept as `level-LL-car-C-best.replay`, replaced whole. A folder or file that cannot
/// be written costs the run one "REPLAY:" error line, never the game. Main thread.
#pragma once

#include <filesystem>
#include <string>

#include "app/replay_file.h"

namespace app {

class ReplayStore {
 public:
  static constexpr int kKeptRuns = 3;

  explicit ReplayStore(std::filesystem::path dir) : dir_(std::move(dir)) {}

  /// Saves `run`; false (with the error logged) when it could not be written.
  bool save(const Replay& run);

  const std::filesystem::path& dir() const { return dir_; }
  /// The file of a level and car's best run.
  std::filesystem::path bestFile(int level, int car) const;

 private:
  std::filesystem::path dir_;
};

}  // namespace app
