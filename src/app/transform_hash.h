/// One number for where everything ended up: FNV-1a over every live object's name and world pose,
/// the surviving scene first, in creation order. Two runs that simulated the same thing give the
/// same value; the headless runtime prints it and the golden test pins it.
#pragma once

#include <cstdint>

namespace eng {
class Engine;
}

namespace app {

std::uint64_t transformHash(eng::Engine& engine);

}  // namespace app
