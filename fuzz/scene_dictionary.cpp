// Prints the libFuzzer dictionary of scene and prefab files: the format's own keys (the committed
// dict/scene.dict, given as the first argument) and then every component type, field and operation
// the game registers, each as a quoted JSON string, so new components join without an edit here.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <string>

#include "platform/engine.h"
#include "platform/reflect.h"
#include "support/fuzz_game.h"

namespace {

// A dictionary entry holding `word` in double quotes, as it stands in a JSON file.
std::string entry(const std::string& word) {
  std::string out = "\"\\\"";
  for (unsigned char c : word) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\\\"\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: scene_dictionary FORMAT_KEYS.dict > scene.dict\n";
    return 2;
  }
  std::ifstream keys(argv[1]);
  if (!keys) {
    std::cerr << "scene_dictionary: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::cout << keys.rdbuf();
  std::set<std::string> words;
  for (const eng::TypeInfo* type : fuzz::FuzzGame::instance().engine().registry().all()) {
    words.insert(type->name);
    for (const auto& f : type->fields) words.insert(f.name);
    for (const auto& op : type->ops) words.insert(op.name);
  }
  std::cout << "# registered component types, fields and operations\n";
  for (const auto& w : words) std::cout << entry(w) << "\n";
  return std::cout.flush() ? 0 : 1;
}
