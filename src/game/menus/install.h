/// The menus folder's part of game::install: the splash, main-menu, mode-loading and level-button
/// components, registered under the names scene files use.
#pragma once

namespace eng {
class Engine;
class Registry;
}  // namespace eng

namespace game::menus {

void registerComponents(eng::Registry& registry);
/// registerComponents; the folder creates nothing else.
void install(eng::Engine& engine);

}  // namespace game::menus
