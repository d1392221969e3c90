/// The piece vocabulary of level files: how each kind of piece ("cone", "bay", "tunnel", ...)
/// becomes scene object entries from the prefabs under assets/prefabs/level/. Used by the level
/// loader (level_format.h); pure functions of their input.
#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "game/gameplay/level_format.h"

namespace game::levels {

/// Reads the keys of one JSON object with range checks, remembering which keys were read, so that
/// a key nobody reads is reported as unknown. Errors are "key \"size\": ..." texts.
class KeyReader {
 public:
  explicit KeyReader(const nlohmann::json& object) : object_(object) {}

  bool has(const char* key) const { return object_.contains(key); }
  bool number(const char* key, float& out, float min, float max, bool required = false);
  bool whole(const char* key, int& out, int min, int max, bool required = false);
  /// At most kMaxTextBytes: a title or a sign is read at a glance, and every frame draws it.
  bool text(const char* key, std::string& out, bool required = false);
  static constexpr std::size_t kMaxTextBytes = 80;
  bool flag(const char* key, bool& out);
  /// [x, y] or [x, y, z] as asked; each component within [min, max].
  bool vec(const char* key, int n, glm::vec3& out, float min, float max, bool required = false);
  /// [r, g, b] or [r, g, b, a], each 0 to 1; filled up to four components.
  bool color(const char* key, nlohmann::json& out);
  /// Marks a key as read without reading it (its reader is elsewhere).
  void skip(const char* key) { used_.insert(key); }
  /// False, with the first unread key named, when the object has keys nobody read.
  bool finish();

  const std::string& error() const { return error_; }
  const nlohmann::json* object() const { return &object_; }

 private:
  bool fail(const char* key, const std::string& what);
  const nlohmann::json& object_;
  std::set<std::string> used_;
  std::string error_;
};

/// Where one piece instance goes and what it may link to.
struct PieceContext {
  std::string name;       ///< the instance's object name
  std::string levelPath;  ///< scene path of the level's root object
  glm::vec3 at{0.f};      ///< in the level's frame, on the ground
  float yaw = 0.f;        ///< degrees
  const EventTable* events = nullptr;
};

/// What one piece instance covers seen from above, for the minimap: `kind` is the piece's kind
/// (a fail zone's look, "rail" or "asphalt" for a crossing), `size` its width (local x) and
/// length (local z), in the level's frame.
struct MapFootprint {
  std::string kind;
  glm::vec3 at{0.f};
  glm::vec2 size{0.f};
  float yaw = 0.f;
};

/// Appends the object entries of one instance of a piece to `out` (an array) and what it covers to
/// `map` (nothing for pieces too small or too high to matter on a map: signs, lamps, arches).
/// `reader` reads the piece's own keys; the caller has read "piece", "name", "at", "yaw" and the
/// repetition keys and finishes the reader afterwards. False with `error` on bad data.
bool expandPiece(const std::string& kind, KeyReader& reader, const PieceContext& context,
                 nlohmann::json& out, std::vector<MapFootprint>& map, std::string& error);

}  // namespace game::levels
