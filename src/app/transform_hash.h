/// One number for where everything ended up: FNV-1a over every live object's name and world pose,
/// the surviving scene first, in creation order. Objects that are not simulation state (a type
/// marked TypeBuilder::notSimulationState on them or an ancestor: cameras, widgets, props that
/// follow frame time) are left out. Two runs that simulated the same thing give the same value at
/// any frame rate; the headless runtime prints it, the golden test pins it and a replay checks it.
#pragma once

#include <cstdint>

namespace eng {
class Engine;
class Scene;
}  // namespace eng

namespace app {

std::uint64_t transformHash(eng::Engine& engine);
/// The same over one scene: the level the autopilot drove, without the surviving objects, whose
/// ads answer a remote fetch that completes on its own thread's schedule.
std::uint64_t transformHash(const eng::Scene& scene);

}  // namespace app
