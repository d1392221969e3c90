/// Registers every component type the engine itself provides (physics, UI, audio, rendering,
/// animation).
#pragma once

namespace eng {
class Registry;
void registerBuiltinComponents(Registry& registry);
}  // namespace eng
