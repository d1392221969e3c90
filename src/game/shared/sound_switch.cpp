/*
 * Writes a toggle's state to the preferences and straight to its source's volume.
 */
#include "game/shared/sound_switch.h"

#include "platform/audio_source.h"
#include "platform/preferences.h"
#include "platform/ui.h"

namespace game {

bool applySwitch(eng::PreferencesStore& prefs, const eng::Toggle* toggle, std::string_view key,
                 eng::AudioSource* source, float onVolume) {
  if (!toggle) return false;
  const bool on = toggle->isOn();
  // The vehicle sound gate passes volume only at exactly 1.f.
  prefs.setFloat(key, on ? 1.f : 0.f);
  if (source) source->setVolume(on ? onVolume : 0.f);
  return true;
}

}  // namespace game
