#include "game/gameplay/level_tally.h"

#include "game/gameplay/level_triggers.h"

void LevelTally::reflect(eng::TypeBuilder<LevelTally>&) {}

// A picked-up coin switches itself off, so inactive ones are counted too.
int LevelTally::coinsTotal() const {
  return static_cast<int>(gameObject().getComponentsInChildren<CoinCollecter>(true).size());
}
