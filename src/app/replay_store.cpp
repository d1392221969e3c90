/*
 * Turns a closed run into files: save() encodes it once and writes the same bytes under the next
 * number and, when beats() agrees, under the best name too. Pruning comes last, after the writes
 * have succeeded, so a failed save deletes no older run. The folder is the only record: the
 * numbers in use and the best time are read back from disk at each save.
 */
#include "app/replay_store.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <vector>

#include "platform/file_write.h"
#include "platform/log.h"

namespace app {
namespace {

std::string prefix(int level, int car) {
  return fmt::format("level-{:02}-car-{}-", level, car);
}

// The numbers of a level and car's numbered runs, oldest first.
std::vector<long> numberedRuns(const std::filesystem::path& dir, const std::string& prefix) {
  std::vector<long> numbers;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    constexpr std::string_view kExtension = ".replay";
    // The dash that ends the prefix keeps car 1 from taking in car 12. The best file passes this
    // test but has no number, so the digit test below drops it; a leftover .tmp file fails on its
    // extension.
    if (name.rfind(prefix, 0) != 0 || !name.ends_with(kExtension)) continue;
    const char* digits = name.data() + prefix.size();
    const char* end = name.data() + name.size() - kExtension.size();
    long n = 0;
    if (digits < end && std::from_chars(digits, end, n).ptr == end) numbers.push_back(n);
  }
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

std::filesystem::path numbered(const std::filesystem::path& dir, const std::string& prefix,
                               long n) {
  return dir / fmt::format("{}{:06}.replay", prefix, n);
}

// Written beside the target and renamed over it, so a crash mid-write leaves the old file whole.
std::error_code writeReplacing(const std::filesystem::path& file, const std::string& bytes) {
  auto temp = file;
  temp += ".tmp";
  std::error_code ec = eng::writeWholeFile(temp, bytes);
  if (!ec) std::filesystem::rename(temp, file, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
  }
  return ec;
}

// A tie keeps the older best, since the new time has to be strictly lower.
bool beats(const Replay& run, const std::filesystem::path& bestFile) {
  if (run.end != RunEnd::Completed) return false;
  const ReplayRead best = readReplayFile(bestFile);
  // A best file of another simulation version, or a damaged one, no longer plays: replace it.
  return !best.run || run.seconds < best.run->seconds;
}

}  // namespace

std::filesystem::path ReplayStore::bestFile(int level, int car) const {
  return dir_ / (prefix(level, car) + "best.replay");
}

bool ReplayStore::save(const Replay& run) {
  const std::string bytes = encodeReplay(run);
  const std::string name = prefix(run.level, run.car);
  std::error_code ec;
  std::filesystem::create_directories(dir_, ec);
  std::vector<long> runs = numberedRuns(dir_, name);
  const long next = runs.empty() ? 1 : runs.back() + 1;
  const auto file = numbered(dir_, name, next);
  if (!ec) ec = writeReplacing(file, bytes);
  if (!ec && beats(run, bestFile(run.level, run.car)))
    ec = writeReplacing(bestFile(run.level, run.car), bytes);
  if (ec) {
    eng::Log::error(fmt::format("REPLAY: could not save the run of level {} in {} ({}); it is lost",
                                run.level, dir_.string(), ec.message()));
    return false;
  }
  runs.push_back(next);
  // With runs 4, 5, 6 and the new 7, only i = 0 passes (0 + 3 < 4), so file 4 goes and three stay.
  // Adding on the left avoids size() - 3 wrapping round when there are fewer than three. A file
  // that cannot be removed does not fail the save.
  for (std::size_t i = 0; i + kKeptRuns < runs.size(); ++i)
    std::filesystem::remove(numbered(dir_, name, runs[i]), ec);
  return true;
}

}  // namespace app
