/// The music and sound switches of the settings panels (the menu's and the pause screen's): the
/// toggle's state is both the preference ("Music", "Sound": 1 or 0) and the volume of the source
/// the switch governs.
#pragma once

#include <string_view>

namespace eng {
class AudioSource;
class PreferencesStore;
class Toggle;
}  // namespace eng

namespace game {

/// Stores `toggle`'s state under `key` (1.f on, 0.f off) and gives `source`, when there is one,
/// `onVolume` or silence. Without a toggle nothing changes and the answer is false.
bool applySwitch(eng::PreferencesStore& prefs, const eng::Toggle* toggle, std::string_view key,
                 eng::AudioSource* source, float onVolume);

}  // namespace game
