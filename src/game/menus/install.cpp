/*
 * Registers the menu components with the engine's registry; install does only that, so calling
 * either function makes the same scene names available.
 */
#include "game/menus/install.h"

#include "game/menus/device_spec.h"
#include "game/menus/key_bindings_panel.h"
#include "game/menus/level_clicked.h"
#include "game/menus/level_records.h"
#include "game/menus/main_menu.h"
#include "game/menus/mode_loading_script.h"
#include "game/menus/preloader.h"
#include "platform/engine.h"
#include "platform/reflect.h"

namespace game::menus {

// The strings are what scene files refer to, so changing one here breaks the scenes that still use
// the old name.
void registerComponents(eng::Registry& registry) {
  registry.add<Preloader>("Preloader");
  registry.add<Device_Spec>("Device_Spec");
  registry.add<MainMenu>("MainMenu");
  registry.add<ModeLoadingScript>("ModeLoadingScript");
  registry.add<LevelClicked>("LevelClicked");
  registry.add<LevelRecords>("LevelRecords");
  registry.add<KeyBindingsPanel>("KeyBindingsPanel");
}

void install(eng::Engine& engine) {
  registerComponents(engine.registry());
}

}  // namespace game::menus
