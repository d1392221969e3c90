// The boot's first-start rule: each switch the data directory has never stored starts on; a
// stored value, on or off, stays.

#include <gtest/gtest.h>

#include <optional>

#include "game/shared/first_start.h"
#include "game/shared/pref_keys.h"
#include "platform/preferences.h"
#include "support/harness.h"

namespace {

namespace keys = game::keys;

TEST(FirstStart, OnlyASwitchNeverStoredIsSwitchedOn) {
  const struct {
    std::optional<float> music, sound;
    float musicAfter, soundAfter;
  } cases[] = {{std::nullopt, std::nullopt, 1.f, 1.f},
               {0.f, std::nullopt, 0.f, 1.f},
               {std::nullopt, 0.f, 1.f, 0.f},
               {0.f, 0.f, 0.f, 0.f},
               {1.f, 0.f, 1.f, 0.f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.music.value_or(-1) << " " << c.sound.value_or(-1));
    test::Harness h;
    if (c.music) h.prefs().setFloat(keys::kMusic, *c.music);
    if (c.sound) h.prefs().setFloat(keys::kSound, *c.sound);
    game::applyFirstStartDefaults(h.prefs());
    EXPECT_EQ(h.prefs().getFloat(keys::kMusic), c.musicAfter);
    EXPECT_EQ(h.prefs().getFloat(keys::kSound), c.soundAfter);
  }
}

}  // namespace
