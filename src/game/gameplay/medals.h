/// The three medals of a finished level, against the par of its level file: TIME for a drive no
/// slower than par, PRECISION for a park no further from the bay's centre and no more askew than
/// par, CLEAN for no more touches than par with every coin of the level picked up. A finish may
/// earn none of them. Pure functions of the figures; the complete panel shows them and the best
/// results are stored under "BestMedals" + N and "BestTime" + N.
#pragma once

#include <glm/vec3.hpp>
#include <string>

namespace eng {
class PreferencesStore;
}

namespace medals {

/// One bit each, so that a set of medals is an int (the stored "BestMedals" + N).
enum Medal : int { kTime = 1, kPrecision = 2, kClean = 4 };
inline constexpr Medal kAll[] = {kTime, kPrecision, kClean};

/// What the level asks for, from its level file.
struct Par {
  float time = 0.f;    ///< seconds
  float offset = 0.f;  ///< metres between the car's centre and the bay's centre
  float angle = 0.f;   ///< degrees between the car's and the bay's long axes
  int touches = 0;     ///< obstacles touched without ending the level
};

/// What the run did, taken as park was pressed.
struct Run {
  float seconds = 0.f;
  float offset = 0.f;
  float angle = 0.f;
  int touches = 0;
  int coins = 0;       ///< picked up
  int coinsTotal = 0;  ///< in the level
};

/// The medals `run` earns against `par`, as a set of Medal bits.
int earned(const Par& par, const Run& run);

/// The line under a medal on the complete panel: what the run did where it earned the medal
/// ("0:18.4", "0.12 m, 2.0°", "no touches"), and by how much it missed otherwise ("2.1 s over
/// par", "0.62 m off centre", "7.5° askew", "2 touches", "coins 3/5").
std::string line(Medal medal, const Par& par, const Run& run);
/// The medal's name as the panel shows it: "TIME", "PRECISION", "CLEAN".
const char* name(Medal medal);
/// The par line under it ("par: 0:20.0", "par: 0.50 m, 6°", "par: no touches, all coins").
std::string parLine(Medal medal, const Par& par);

/// The car's ground distance from the bay's centre and the angle between their long axes, 0 to
/// 90 degrees: a car parked nose in and one reversed in are equally straight.
void precision(glm::vec3 carCentre, glm::vec3 carForward, glm::vec3 bayCentre, glm::vec3 bayForward,
               float& offset, float& angle);

/// "m:ss.t" for a driving time.
std::string drivingTime(float seconds);

/// Keeps the best results of `level`: the medals ever earned there join "BestMedals" + N, and a
/// time below "BestTime" + N (or the first one) replaces it.
void storeBest(eng::PreferencesStore& prefs, int level, int medalSet, float seconds);

}  // namespace medals
