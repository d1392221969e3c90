// Structure-aware scene fuzzing: a shipped scene or prefab that loads, with one to three single
// values swapped for extreme ones (type limits, 1e300, empty and 5,000-character texts, short
// arrays, another kind), then a few hundred frames driven with pointer, axes and tilt from the
// rest of the input. Text fuzzing mostly stops in the JSON parser; this reaches the components.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "support/fuzz_game.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

struct Document {
  std::string name;
  bool prefab = false;
  std::string text;  ///< as shipped, to put a prefab file back
  json doc;
  std::vector<json::json_pointer> leaves;  ///< every scalar, and every array of scalars
};

void collectLeaves(const json& node, const json::json_pointer& at,
                   std::vector<json::json_pointer>& out) {
  if (node.is_object()) {
    for (const auto& [key, value] : node.items()) collectLeaves(value, at / key, out);
  } else if (node.is_array()) {
    bool scalars = !node.empty();
    for (std::size_t i = 0; i < node.size(); ++i) {
      scalars = scalars && node[i].is_primitive();
      collectLeaves(node[i], at / i, out);
    }
    if (scalars) out.push_back(at);
  } else {
    out.push_back(at);
  }
}

std::vector<Document> loadDocuments(const fs::path& assets) {
  std::vector<Document> docs;
  for (const char* folder : {"scenes", "prefabs"}) {
    for (const auto& entry : fs::directory_iterator(assets / folder)) {
      if (entry.path().extension() != ".json") continue;
      Document d;
      d.name = entry.path().stem().string();
      d.prefab = std::string(folder) == "prefabs";
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      d.text = text.str();
      d.doc = json::parse(d.text);
      collectLeaves(d.doc, json::json_pointer(), d.leaves);
      docs.push_back(std::move(d));
    }
  }
  // Directory order is the file system's; a fixed order keeps inputs reproducible.
  std::sort(docs.begin(), docs.end(), [](const Document& a, const Document& b) {
    return std::tie(a.prefab, a.name) < std::tie(b.prefab, b.name);
  });
  return docs;
}

const std::vector<json>& extremes() {
  static const std::vector<json> values = {
      json(std::numeric_limits<std::int32_t>::max()),
      json(std::int64_t{1} << 31),
      json(std::numeric_limits<std::int32_t>::min()),
      json(std::int64_t{std::numeric_limits<std::int32_t>::min()} - 1),
      json(std::numeric_limits<std::int64_t>::max()),
      json(std::numeric_limits<std::uint64_t>::max()),
      json(-1),
      json(0),
      json(1e300),
      json(-1e300),
      json(1e-300),
      json(-0.0),
      json(0.5),
      json(""),
      json(std::string(5000, 'x')),
      json("../../../../../../tmp/x"),
      json("\xc3\xa9\xe2\x82\xac"),
      json::array(),
      json::array({1}),
      json::array({0, 0}),
      json(nullptr),
      json(true),
      json::object(),
  };
  return values;
}

const char* kPrefabStage = R"({"objects": [
  {"name": "Ground", "position": [0, -0.5, 0],
   "components": [{"type": "BoxCollider", "fields": {"size": [400, 1, 400]}}]},
  {"prefab": "%s", "position": [0, 1, 0]}
]})";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzGame& game = fuzz::FuzzGame::instance();
  static const std::vector<Document> docs = loadDocuments(game.assetsDir());
  if (docs.empty()) std::abort();

  FuzzedDataProvider input(data, size);
  const Document& d = docs[input.ConsumeIntegralInRange<std::size_t>(0, docs.size() - 1)];
  json doc = d.doc;
  const int swaps = input.ConsumeIntegralInRange(1, 3);
  for (int i = 0; i < swaps; ++i) {
    const auto& at = d.leaves[input.ConsumeIntegralInRange<std::size_t>(0, d.leaves.size() - 1)];
    const auto& values = extremes();
    // An earlier swap may have replaced a parent of this leaf.
    if (doc.contains(at))
      doc[at] = values[input.ConsumeIntegralInRange<std::size_t>(0, values.size() - 1)];
  }

  bool loaded;
  const fs::path prefabFile = game.assetsDir() / "prefabs" / (d.name + ".json");
  if (d.prefab) {
    std::ofstream(prefabFile, std::ios::binary | std::ios::trunc) << doc.dump();
    std::string stage = kPrefabStage;
    stage.replace(stage.find("%s"), 2, d.name);
    loaded = game.loadScene("FuzzPrefabStage", stage);
  } else {
    loaded = game.loadScene(d.name, doc.dump());
  }
  if (loaded) game.drive(300, input);
  game.reset();
  // Put the shipped text back, so a later load of this name by the game reads what ships.
  if (d.prefab)
    std::ofstream(prefabFile, std::ios::binary | std::ios::trunc) << d.text;
  else
    game.engine().scenes().addSource(d.name, d.text);
  return 0;
}
