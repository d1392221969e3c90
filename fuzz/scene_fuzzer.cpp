// Scene files as the loader reads them: any text, loaded into the running game by name and, when
// it loads, run for a few frames so creation, enable and start see what the fields hold.

#include <cstddef>
#include <cstdint>
#include <string>

#include "support/fuzz_game.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzGame& game = fuzz::FuzzGame::instance();
  if (game.loadScene("Fuzz", std::string(reinterpret_cast<const char*>(data), size))) {
    FuzzedDataProvider noInput(nullptr, 0);
    game.drive(3, noInput);
  }
  game.reset();
  return 0;
}
