// The shipped menu scenes and car prefabs expand, nested prefabs and overrides included, to exactly
// the objects and field values recorded in tests/data/scene_dumps/: a change to how a scene file is
// written (prefabs, overrides, number layout) shows here as the first line that differs. The dump
// is taken after the build and before any hook runs, so it is the file's meaning and nothing the
// game did.
#include <gtest/gtest.h>

#include <unistd.h>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/game_app.h"
#include "engine/scene_loader.h"
#include "platform/field_codec.h"
#include "platform/host/log_capture.h"
#include "platform/object.h"
#include "platform/reflect.h"
#include "platform/scene.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Numbers as the floats the engine holds, shortest first; the rest as compact JSON.
void writeValue(const json& v, std::string& out) {
  if (v.is_number_float()) {
    char buf[32];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, v.get<float>()).ptr);
  } else if (v.is_array()) {
    out += '[';
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (i) out += ", ";
      writeValue(v[i], out);
    }
    out += ']';
  } else if (v.is_object()) {
    out += '{';
    bool first = true;
    for (auto& [key, value] : v.items()) {
      out += (first ? "" : ", ") + json(key).dump() + ": ";
      first = false;
      writeValue(value, out);
    }
    out += '}';
  } else {
    out += v.dump();
  }
}

std::string valueText(const json& v) {
  std::string out;
  writeValue(v, out);
  return out;
}

void dumpObject(const eng::GameObject& o, std::string& out) {
  const eng::Transform& t = o.transform();
  const glm::quat q = t.localRotation();
  out += "object " + json(o.path()).dump() + " tag " + json(o.tag()).dump() + " active " +
         (o.activeSelf() ? "true" : "false") + "\n  position " +
         valueText(eng::encodeField(t.localPosition())) + " rotation " +
         valueText(json::array({q.w, q.x, q.y, q.z})) + " scale " +
         valueText(eng::encodeField(t.localScale())) + "\n";
  for (const auto& c : o.components()) {
    out += "  component " + c->type()->name + (c->enabled() ? "" : " disabled") + "\n";
    for (const eng::FieldInfo& f : c->type()->fields)
      if (f.read) out += "    " + f.name + " " + valueText(f.read(*c)) + "\n";
  }
  for (const eng::GameObject* child : t.children()) dumpObject(*child, out);
}

// A scene file, or a scene that only places one prefab at its origin.
struct Dumped {
  const char* name;
  bool prefab;
};

void PrintTo(const Dumped& d, std::ostream* os) {
  *os << d.name;
}

// Builds the scene into a scene of its own without running a hook, and dumps it.
std::string dumpScene(eng::Engine& engine, const Dumped& what, std::string& error) {
  json doc;
  std::string origin;
  if (what.prefab) {
    origin = (engine.assetsDir() / "prefabs" / (std::string(what.name) + ".json")).string();
    doc = {{"objects", json::array({{{"prefab", what.name}}})}};
  } else {
    origin = (engine.assetsDir() / "scenes" / (std::string(what.name) + ".json")).string();
    if (!eng::SceneLoader::readJson(origin, doc, error)) return {};
  }
  eng::Scene staging(engine, what.name);
  eng::SceneLoader loader(engine, staging);
  if (!loader.build(doc, origin, error)) return {};
  std::string out;
  for (const eng::GameObject* root : staging.roots()) dumpObject(*root, out);
  return out;
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The first line that differs, with the object and component it belongs to; empty when the
// texts are equal.
std::string firstDifference(const std::string& want, const std::string& got) {
  std::istringstream a(want), b(got);
  std::string la, lb, object, component;
  for (int line = 1;; ++line) {
    const bool moreA = bool(std::getline(a, la)), moreB = bool(std::getline(b, lb));
    if (!moreA && !moreB) return {};
    if (!moreA || !moreB || la != lb)
      return "line " + std::to_string(line) + " (" + object + component +
             ")\n  recorded: " + (moreA ? la : "(end)") + "\n  now:      " + (moreB ? lb : "(end)");
    if (la.rfind("object ", 0) == 0) {
      object = la.substr(0, la.find(" tag "));
      component.clear();
    } else if (la.rfind("  component ", 0) == 0) {
      component = "," + la.substr(1);
    }
  }
}

class SceneDump : public ::testing::TestWithParam<Dumped> {};

TEST_P(SceneDump, TheSceneExpandsToTheRecordedObjectsAndFieldValues) {
  const std::string scene = GetParam().name;
  eng::setLogEcho(false);
  const fs::path dataDir =
      fs::temp_directory_path() / ("curbline-scene-dump-" + std::to_string(::getpid()));
  app::Options o;
  o.headless = true;
  o.dataDir = dataDir.string();
  o.assetsDir = (fs::path(CL_SOURCE_DIR) / "assets").string();
  std::string dump, error;
  {
    app::GameApp game(o);
    ASSERT_TRUE(game.failure().empty()) << game.failure();
    dump = dumpScene(game.engine(), GetParam(), error);
  }
  fs::remove_all(dataDir);
  ASSERT_FALSE(dump.empty()) << error;

  const fs::path recorded = fs::path(CL_SOURCE_DIR) / "tests" / "data" / "scene_dumps" /
                            (GetParam().prefab ? "prefabs" : "") / (scene + ".txt");
  if (std::getenv("CURBLINE_UPDATE_SCENE_DUMPS")) {
    std::ofstream(recorded, std::ios::binary) << dump;
    GTEST_SKIP() << "recorded " << recorded;
  }
  ASSERT_TRUE(fs::exists(recorded)) << recorded;
  const std::string difference = firstDifference(readFile(recorded), dump);
  EXPECT_TRUE(difference.empty())
      << scene << " no longer expands as " << recorded << " records, at " << difference
      << "\nIf the change is meant, record it: CURBLINE_UPDATE_SCENE_DUMPS=1 "
         "build/tests/test_app --gtest_filter='*SceneDump.*'";
}

std::string dumpedName(const ::testing::TestParamInfo<Dumped>& info) {
  std::string name = info.param.name;
  std::erase(name, ' ');
  return name;
}

INSTANTIATE_TEST_SUITE_P(MenuScenes, SceneDump,
                         ::testing::Values(Dumped{"MainMenu", false}, Dumped{"CarSelection", false},
                                           Dumped{"Splash", false},
                                           Dumped{"Train Selection", false}),
                         dumpedName);

INSTANTIATE_TEST_SUITE_P(CarPrefabs, SceneDump,
                         ::testing::Values(Dumped{"hatchback", true}, Dumped{"pickup", true},
                                           Dumped{"sedan", true}, Dumped{"sports_car", true},
                                           Dumped{"suv", true}),
                         dumpedName);

}  // namespace
