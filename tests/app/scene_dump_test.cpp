// The shipped menu scenes expand, prefabs and overrides included, to exactly the objects and field
// values recorded in tests/data/scene_dumps/: a change to how a scene file is written (prefabs,
// overrides, number layout) shows here as the first line that differs. The dump is taken after
// the build and before any hook runs, so it is the file's meaning and nothing the game did.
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

// Builds the scene file into a scene of its own without running a hook, and dumps it.
std::string dumpSceneFile(eng::Engine& engine, const std::string& scene, std::string& error) {
  const std::string path = (engine.assetsDir() / "scenes" / (scene + ".json")).string();
  json doc;
  if (!eng::SceneLoader::readJson(path, doc, error)) return {};
  eng::Scene staging(engine, scene);
  eng::SceneLoader loader(engine, staging);
  if (!loader.build(doc, path, error)) return {};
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

class SceneDump : public ::testing::TestWithParam<const char*> {};

TEST_P(SceneDump, TheSceneExpandsToTheRecordedObjectsAndFieldValues) {
  const std::string scene = GetParam();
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
    dump = dumpSceneFile(game.engine(), scene, error);
  }
  fs::remove_all(dataDir);
  ASSERT_FALSE(dump.empty()) << error;

  const fs::path recorded =
      fs::path(CL_SOURCE_DIR) / "tests" / "data" / "scene_dumps" / (scene + ".txt");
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

INSTANTIATE_TEST_SUITE_P(MenuScenes, SceneDump,
                         ::testing::Values("MainMenu", "CarSelection", "Splash", "Train Selection"),
                         [](const auto& param) {
                           std::string name = param.param;
                           std::erase(name, ' ');
                           return name;
                         });

}  // namespace
