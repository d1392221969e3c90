/// The garage folder's part of game::install: the car selection, the showcase and its ride,
/// registered under the names scene files use.
#pragma once

namespace eng {
class Engine;
class Registry;
}  // namespace eng

namespace game::garage {

void registerComponents(eng::Registry& registry);
/// registerComponents; the garage creates nothing of its own.
void install(eng::Engine& engine);

}  // namespace game::garage
