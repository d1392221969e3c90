// Files the player or a mod can edit, with control characters in the names they give: the game,
// started as a player starts it, names the key in one escaped line on stderr, so that no file can
// forge log lines or drive the terminal. A number beyond a double (1e309), which stops the JSON
// parser itself, is refused with a line naming the file, whichever reader meets it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "app/game_run.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// An escape that clears the screen, a bell, and a line break followed by a forged line.
const std::string kHostile = "x\x1b[2J\x07\nforged: line";
const std::string kEscaped = "x\\x1b[2J\\x07\\nforged: line";

json readJson(const fs::path& file) {
  std::ifstream in(file);
  return json::parse(in);
}

void writeText(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

void edit(const fs::path& file, const std::function<void(json&)>& change) {
  json doc = readJson(file);
  change(doc);
  writeText(file, doc.dump(2));
}

json& firstPiece(json& level) {
  return level["pieces"][0];
}

json& object(json& scene, const std::string& name) {
  for (json& o : scene["objects"])
    if (o["name"] == name) return o;
  throw std::runtime_error("no object " + name);
}

json& child(json& parent, const std::string& name) {
  for (json& o : parent["children"])
    if (o["name"] == name) return o;
  throw std::runtime_error("no child " + name);
}

struct Case {
  const char* what;
  /// Plants the hostile text into the copy of the assets or the data folder.
  std::function<void(const fs::path& assets, const fs::path& data)> plant;
  /// What one line must hold: the escaped text, and the file it names or the kind of refusal.
  std::string shows;
  const char* says;
};

class HostileFiles : public ::testing::Test {
 protected:
  /// The game's output (stdout and stderr) for a short headless run of the first level.
  std::string run(const Case& c) {
    const fs::path dir = root_ / c.what, assets = dir / "assets", data = dir / "data";
    fs::create_directories(data);
    fs::copy(fs::path(CL_SOURCE_DIR) / "assets", assets, fs::copy_options::recursive);
    c.plant(assets, data);
    const std::string log = (dir / "out.txt").string();
    const int status = test::runGame(
        {"--headless", "--scene", "GamePlay", "--level", "0", "--car", "0", "--seconds", "0.2",
         "--assets", assets.string(), "--data-dir", data.string()},
        log);
    EXPECT_NE(status, -1) << "the game did not run";
    std::ifstream in(log, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  /// Whether the output has no control character and one line that holds both texts of `c`.
  static void expectNamed(const Case& c, const std::string& out) {
    std::size_t controls = 0;
    for (unsigned char b : out) controls += (b < 0x20 && b != '\n') || b == 0x7f;
    EXPECT_EQ(controls, 0u) << out;
    std::istringstream lines(out);
    bool named = false;
    for (std::string line; std::getline(lines, line);) {
      EXPECT_NE(line.rfind("forged", 0), 0u) << "a forged line: " << line;
      named |= line.find(c.shows) != std::string::npos && line.find(c.says) != std::string::npos;
    }
    EXPECT_TRUE(named) << "no line holds \"" << c.shows << "\" and \"" << c.says << "\":\n" << out;
  }

  test::TempDir root_{"curbline-hostile"};
};

TEST_F(HostileFiles, AKeyOrNameWithControlCharactersIsLoggedEscapedOnOneLine) {
  const std::string level = "levels/00-first-bay.json", scene = "scenes/GamePlay.json";
  const Case cases[] = {
      {"user settings key",
       [](const fs::path&, const fs::path& data) {
         writeText(data / "settings.json", json{{"ads", {{kHostile, 1}}}}.dump());
       },
       kEscaped, "SETTINGS: "},
      {"level key",
       [&](const fs::path& a, const fs::path&) {
         edit(a / level, [](json& d) { d[kHostile] = 1; });
       },
       kEscaped, "00-first-bay.json"},
      {"level piece kind",
       [&](const fs::path& a, const fs::path&) {
         edit(a / level, [](json& d) { firstPiece(d)["piece"] = kHostile; });
       },
       kEscaped, "unknown piece"},
      {"level event name",
       [&](const fs::path& a, const fs::path&) {
         edit(a / level, [](json& d) {
           for (json& p : d["pieces"])
             if (p["piece"] == "cone") p["onHit"] = kHostile;
         });
       },
       kEscaped, "no level event named"},
      {"tuning key",
       [](const fs::path& a, const fs::path&) {
         edit(a / "vehicles/hatchback.json", [](json& d) { d[kHostile] = 1; });
       },
       kEscaped, "hatchback.json"},
      {"tuning with a DEL the parser quotes",
       [](const fs::path& a, const fs::path&) {
         writeText(a / "vehicles/hatchback.json", "{\"massKg\": 1\x7f" + kHostile + "}");
       },
       "\\x7f", "hatchback.json"},
      {"vehicle settings key",
       [](const fs::path& a, const fs::path&) {
         edit(a / "vehicle-settings.json", [](json& d) { d[kHostile] = 1; });
       },
       kEscaped, "vehicle-settings.json"},
      {"theme colour name",
       [](const fs::path& a, const fs::path&) {
         edit(a / "ui/theme.json", [](json& d) { d["colors"][kHostile] = 7; });
       },
       kEscaped, "theme.json"},
      {"scene field",
       [&](const fs::path& a, const fs::path&) {
         edit(a / scene,
              [](json& d) { object(d, "Sun")["components"][0]["fields"][kHostile] = 1; });
       },
       kEscaped, "GamePlay"},
      {"scene component type",
       [&](const fs::path& a, const fs::path&) {
         edit(a / scene, [](json& d) { object(d, "Sun")["components"][0]["type"] = kHostile; });
       },
       kEscaped, "GamePlay"},
      {"scene prefab reference",
       [&](const fs::path& a, const fs::path&) {
         edit(a / scene, [](json& d) { child(object(d, "Cars"), "Car0")["prefab"] = kHostile; });
       },
       kEscaped, "GamePlay"},
      {"scene level reference",
       [&](const fs::path& a, const fs::path&) {
         edit(a / scene, [](json& d) { child(object(d, "Levels"), "L00")["level"] = kHostile; });
       },
       kEscaped, "GamePlay"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expectNamed(c, run(c));
  }
}

TEST_F(HostileFiles, ANumberBeyondADoubleIsRefusedNamingTheFile) {
  // Replaces the first number after `key` in the file's text by 1e309.
  auto overflow = [](const fs::path& file, const std::string& key) {
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const std::size_t at = text.find_first_of("-0123456789", text.find("\"" + key + "\""));
    const std::size_t end = text.find_first_not_of("-0123456789.e", at);
    writeText(file, text.replace(at, end - at, "1e309"));
  };
  const char* overflowed = "number overflow";
  // The strict reader refuses the number at its key.
  const char* refusedAtKey = "1e309 is beyond the range of a number";
  const Case cases[] = {
      {"user settings",
       [](const fs::path&, const fs::path& data) {
         writeText(data / "settings.json", R"({"sandbox": {"video": {"fillRate": 1e309}}})");
       },
       overflowed, "settings.json"},
      {"level",
       [&](const fs::path& a, const fs::path&) {
         overflow(a / "levels/00-first-bay.json", "heading");
       },
       overflowed, "00-first-bay.json"},
      {"scene",
       [&](const fs::path& a, const fs::path&) {
         overflow(a / "scenes/GamePlay.json", "intensity");
       },
       overflowed, "GamePlay.json"},
      {"prefab",
       [&](const fs::path& a, const fs::path&) {
         overflow(a / "prefabs/level/coin.json", "radius");
       },
       overflowed, "coin.json"},
      {"theme", [&](const fs::path& a, const fs::path&) { overflow(a / "ui/theme.json", "panel"); },
       overflowed, "theme.json"},
      {"tuning",
       [&](const fs::path& a, const fs::path&) {
         overflow(a / "vehicles/hatchback.json", "massKg");
       },
       refusedAtKey, "hatchback.json"},
      {"vehicle settings",
       [&](const fs::path& a, const fs::path&) {
         overflow(a / "vehicle-settings.json", "tiltSensitivity");
       },
       refusedAtKey, "vehicle-settings.json"},
      {"remote config document",
       [](const fs::path& a, const fs::path&) {
         writeText(a / "remote-config.json", R"({"a": 1e309})");
       },
       overflowed, "remote-config.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expectNamed(c, run(c));
  }
}

}  // namespace
