/// Scene data built in code, for fixture scenes: an object entry and a component entry as scene
/// files write them (docs/scene-format.md).
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <utility>

namespace test::entries {

/// An object entry; `active` false writes "active": false.
inline nlohmann::json object(const std::string& name,
                             nlohmann::json components = nlohmann::json::array(),
                             nlohmann::json children = nlohmann::json::array(),
                             bool active = true) {
  nlohmann::json o = {{"name", name}, {"components", std::move(components)}};
  if (!children.empty()) o["children"] = std::move(children);
  if (!active) o["active"] = false;
  return o;
}

inline nlohmann::json component(const std::string& type,
                                nlohmann::json fields = nlohmann::json::object()) {
  return {{"type", type}, {"fields", std::move(fields)}};
}

}  // namespace test::entries
