/// LevelTally: what the player has done in one level so far, for its medals: the touches of
/// obstacles that did not end it and the coins picked up of those the level holds. The level
/// loader puts one on every level's root beside its LevelData; each piece reports to the tally of
/// the level it belongs to (LevelTally::of). Main thread.
#pragma once

#include "platform/component.h"
#include "platform/object.h"
#include "platform/reflect.h"

class LevelTally : public eng::Component {
 public:
  static void reflect(eng::TypeBuilder<LevelTally>& t);
  /// The tally of the level that `piece` is part of; null outside a level.
  static LevelTally* of(const eng::GameObject& piece) {
    return piece.getComponentInParent<LevelTally>();
  }

  void touched() { ++touches_; }
  void coinPicked() { ++coins_; }
  int touches() const { return touches_; }
  int coins() const { return coins_; }
  /// The level's coins, those picked up included.
  int coinsTotal() const;

 private:
  int touches_ = 0;
  int coins_ = 0;
};
