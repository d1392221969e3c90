// Prefab files: any text as assets/prefabs/fuzz.json, placed twice in a scene (prefab paths must
// resolve from each copy's own root) and run for a few frames when the scene loads.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "support/fuzz_game.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzGame& game = fuzz::FuzzGame::instance();
  {
    std::ofstream out(game.assetsDir() / "prefabs" / "fuzz.json",
                      std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const char* scene = R"({"objects": [
    {"prefab": "fuzz"},
    {"prefab": "fuzz", "name": "Second", "position": [4, 0, 0]}
  ]})";
  if (game.loadScene("FuzzPrefab", scene)) {
    FuzzedDataProvider noInput(nullptr, 0);
    game.drive(3, noInput);
  }
  game.reset();
  return 0;
}
