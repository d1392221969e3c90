/// The first-start rule for the music and sound switches, applied once at boot: a data directory
/// that has never stored "Music" or "Sound" gets that switch on (1.0), so a fresh installation is
/// heard whichever scene comes first. Stored values, on or off, stay. The main menu keeps its own
/// rule (the first menu of every run switches both on) for when it lands.
#pragma once

namespace eng {
class PreferencesStore;
}

namespace game {

/// Call after the preferences are open and before the first scene loads.
void applyFirstStartDefaults(eng::PreferencesStore& prefs);

}  // namespace game
