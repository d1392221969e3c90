/// Level files (docs/level-format.md): a level is a short list of pieces, each about one line,
/// that expands into ordinary scene object entries built from the prefabs under
/// assets/prefabs/level/, plus the level's numbers in a LevelData and what its pieces cover in a
/// LevelMap. The functions read files only, never the engine, so they may run on a scene-loading
/// thread.
#pragma once

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace game::levels {

/// What a level's pieces may call by name ("onHit": "fail"): event listener lists, as a scene
/// file writes an event's value.
using EventTable = std::map<std::string, nlohmann::json>;

/// Expands the level file `file` into one object entry called `name`, to be placed at `path` in
/// the scene (its pieces' references are scene paths below it). False, with `error` naming the
/// file, the piece and the key, on bad data. The entry carries a LevelData and a LevelMap.
bool expandLevel(const std::filesystem::path& file, const std::string& name,
                 const std::string& path, const EventTable& events, nlohmann::json& entry,
                 std::string& error);

/// Reads the scene file `sceneFile` and replaces every object entry with a "level" key by the
/// expansion of assets/levels/<level>.json (the entry's own keys, name and active flag included,
/// are kept). Level entries are numbered in file order; only number `fullLevel` gets its pieces,
/// the others keep their LevelData alone (no LevelMap). An entry with "vehicle": <garage index> is
/// kept only for `fullVehicle` and is a bare inactive object otherwise. So the scene holds the one
/// level and the one vehicle it plays. The top-level "levelEvents" object gives the EventTable; it
/// is removed.
bool composeScene(const std::filesystem::path& assetsDir, const std::filesystem::path& sceneFile,
                  int fullLevel, int fullVehicle, nlohmann::json& doc, std::string& error);

}  // namespace game::levels
