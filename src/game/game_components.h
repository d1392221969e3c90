/// Registration of every game component under the name scene files use for it. The application
/// calls this once, after the engine exists and before the first scene loads.
#pragma once

namespace eng {
class Registry;
}

namespace game {

void registerGameComponents(eng::Registry& registry);

}  // namespace game
