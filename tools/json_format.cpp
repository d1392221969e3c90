// json-format: rewrites JSON files in the project's layout (src/platform/json_format.h), keeping
// the members' order. With --check nothing is written: each file that differs is listed and the
// exit status is 1. A folder stands for every *.json below it. Exit 2: a file could not be read
// or is not JSON; the other files are still done.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/json_format.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMaxDepth = 64;  // as the scene loader allows

int usage() {
  std::cerr
      << "usage: json-format [--check] FILE_OR_FOLDER...\n"
         "  Formats JSON files in place: vectors and colours on one line, two-space indents.\n"
         "  --check  write nothing; list the files that are not formatted and exit 1\n";
  return 2;
}

bool readAll(const fs::path& p, std::string& out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  std::stringstream buffer;
  buffer << in.rdbuf();
  out = buffer.str();
  return !in.bad();
}

// Writes beside the file and renames over it, so an interrupted run never leaves half a file.
bool writeAll(const fs::path& p, const std::string& text) {
  fs::path tmp = p;
  tmp += ".json-format.tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out || !(out << text) || !out.flush()) return false;
  }
  std::error_code ec;
  fs::rename(tmp, p, ec);
  if (ec) fs::remove(tmp, ec);
  return !ec;
}

}  // namespace

int main(int argc, char** argv) {
  bool check = false;
  std::vector<fs::path> files;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--check") {
      check = true;
    } else if (arg == "--help" || arg == "-h" || (!arg.empty() && arg[0] == '-')) {
      return usage();
    } else if (fs::is_directory(arg)) {
      std::vector<fs::path> found;
      for (const auto& e : fs::recursive_directory_iterator(arg))
        if (e.is_regular_file() && e.path().extension() == ".json") found.push_back(e.path());
      std::sort(found.begin(), found.end());
      files.insert(files.end(), found.begin(), found.end());
    } else {
      files.emplace_back(arg);
    }
  }
  if (files.empty()) return usage();

  int status = 0;
  int unformatted = 0;
  for (const fs::path& file : files) {
    std::string text;
    if (!readAll(file, text)) {
      std::cerr << file.string() << ": cannot read the file\n";
      status = 2;
      continue;
    }
    if (!eng::jsonNestingWithin(text, kMaxDepth)) {
      std::cerr << file.string() << ": nested deeper than " << kMaxDepth << " levels\n";
      status = 2;
      continue;
    }
    std::string formatted;
    try {
      formatted = eng::formatJson(nlohmann::ordered_json::parse(text));
    } catch (const nlohmann::json::exception& e) {
      std::cerr << file.string() << ": not valid JSON: " << e.what() << "\n";
      status = 2;
      continue;
    }
    if (formatted == text) continue;
    ++unformatted;
    if (check) {
      std::cout << file.string() << ": not formatted; json-format " << file.string()
                << " fixes it\n";
    } else if (!writeAll(file, formatted)) {
      std::cerr << file.string() << ": cannot write the file\n";
      status = 2;
    } else {
      std::cout << "formatted " << file.string() << "\n";
    }
  }
  if (status == 0 && check && unformatted > 0) status = 1;
  return status;
}
