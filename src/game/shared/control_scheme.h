/// The confirmation line of a control-scheme choice, shared by the main menu and the pause panel:
/// the three texts and the timed message that empties its line 1 s (scaled) after it was shown,
/// and the scheme the run drives with. The owner starts the message as one of its own routines, so
/// it ends with the owner.
#pragma once

#include <string>
#include <string_view>

#include "platform/handle.h"
#include "platform/routine.h"
#include "platform/ui.h"

namespace eng {
class Engine;
}

namespace game {

inline constexpr int kControlSchemeCount = 3;
/// By scheme index: 0 arrows, 1 accelerometer tilt, 2 steering wheel.
inline constexpr const char* kControllerMessages[kControlSchemeCount] = {
    "Controller Type Arrows Selected.", "Controller Type Accelerometer Selected.",
    "Controller Type Steering Wheel Selected."};

/// Message `index` (0..2) as `platform` (Device::platform()) shows it: a computer has no tilt
/// sensor, so there the tilt scheme's message goes on to say what tilts instead.
std::string controllerMessageText(int index, std::string_view platform);

/// The scheme the run's vehicle settings drive with, as an index of kControllerMessages.
int currentControlScheme(const eng::Engine& engine);

/// Shows message `index` (0..2) on `line`, then empties it after 1 s unless a newer message began
/// meanwhile: the owner bumps `latest` for every message it starts and passes the new value as
/// `mine`, so an earlier message's timer never wipes a newer text. `latest` must live as long as
/// the owner (a member of it).
eng::Routine controllerMessage(eng::Ref<eng::Text> line, int index, const unsigned& latest,
                               unsigned mine);

}  // namespace game
