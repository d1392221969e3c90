// include_check: reads every #include of a source tree and reports, as file:line, each one that
// the folder of the including file may not use, by the rules of tools/include_rules.txt.
//
//   include_check RULES SRC              exit 0 when every include is allowed, 1 otherwise
//   include_check --self-test RULES SRC  exit 0 when exactly the lines marked "// forbidden" in
//                                        SRC are reported (and there is at least one)
//
// An include is a line "#include <...>" or "#include "..."". Quoted includes name a file under
// src/ by its folder ("game/shared/pref_keys.h"); angle includes are free unless they belong to a
// third-party family, which a folder must list to use.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Rules {
  std::map<std::string, std::vector<std::string>> families;  // name -> header prefixes
  std::map<std::string, std::vector<std::string>> folders;   // folder -> allowed patterns
};

struct Violation {
  std::string file;  // relative to the source root, as "src/..."
  int line;
  std::string message;
  bool operator<(const Violation& o) const {
    return std::tie(file, line) < std::tie(o.file, o.line);
  }
};

bool fail(const std::string& message) {
  std::fprintf(stderr, "include_check: %s\n", message.c_str());
  return false;
}

bool readRules(const fs::path& path, Rules& rules) {
  std::ifstream in(path);
  if (!in) return fail("cannot read " + path.string());
  std::string text;
  for (int number = 1; std::getline(in, text); ++number) {
    if (auto hash = text.find('#'); hash != std::string::npos) text.resize(hash);
    std::istringstream words(text);
    std::string kind, name;
    if (!(words >> kind)) continue;
    std::vector<std::string> items;
    for (std::string w; words >> w;) items.push_back(w);
    const std::string where = path.string() + ":" + std::to_string(number) + ": ";
    if (items.size() < 2 || (kind != "family" && kind != "rule"))
      return fail(where + "expected \"family NAME PREFIX...\" or \"rule FOLDER ALLOWED...\"");
    name = items.front();
    items.erase(items.begin());
    auto& table = kind == "family" ? rules.families : rules.folders;
    if (table.count(name)) return fail(where + kind + " \"" + name + "\" is given twice");
    table[name] = items;
  }
  for (const auto& [folder, allowed] : rules.folders)
    for (const std::string& a : allowed)
      if (a.front() == '<' && !rules.families.count(a.substr(1, a.size() - 2)))
        return fail("rule " + folder + " names the unknown family " + a);
  return true;
}

// "*" matches within one path segment, "**" matches anything; everything else matches itself.
bool globMatch(const char* pattern, const char* path) {
  if (!*pattern) return !*path;
  if (pattern[0] == '*') {
    const bool any = pattern[1] == '*';
    for (const char* rest = path;; ++rest) {
      if (globMatch(pattern + (any ? 2 : 1), rest)) return true;
      if (!*rest || (!any && *rest == '/')) return false;
    }
  }
  return *pattern == *path && globMatch(pattern + 1, path + 1);
}

// The rule of the longest folder that contains `dir` ("game/gameplay" before "game").
const std::vector<std::string>* ruleFor(const Rules& rules, std::string dir, std::string& folder) {
  for (;;) {
    if (auto it = rules.folders.find(dir); it != rules.folders.end()) {
      folder = dir;
      return &it->second;
    }
    auto slash = dir.rfind('/');
    if (slash == std::string::npos) return nullptr;
    dir.resize(slash);
  }
}

std::string familyOf(const Rules& rules, const std::string& header) {
  for (const auto& [name, prefixes] : rules.families)
    for (const std::string& p : prefixes)
      if (header.rfind(p, 0) == 0) return name;
  return {};
}

// Why `folder` may not include `target` (quoted or not), or empty when it may.
std::string verdict(const Rules& rules, const std::string& folder,
                    const std::vector<std::string>& allowed, bool quoted,
                    const std::string& target) {
  auto listed = [&](const std::string& entry) {
    return std::find(allowed.begin(), allowed.end(), entry) != allowed.end();
  };
  if (!quoted) {
    std::string family = familyOf(rules, target);
    if (family.empty() || listed("<" + family + ">")) return {};
    return folder + " may not include <" + target + ">: " + family +
           " is private to the libraries that wrap it";
  }
  if (target.find('/') == std::string::npos || target.find("..") != std::string::npos)
    return "\"" + target + "\": name the header by its folder under src/, as \"" + folder +
           "/name.h\"";
  for (const std::string& pattern : allowed)
    if (pattern.front() != '<' && globMatch(pattern.c_str(), target.c_str())) return {};
  std::string list;
  for (const std::string& pattern : allowed) list += (list.empty() ? "" : " ") + pattern;
  return folder + " may not include \"" + target + "\" (it may include: " + list + ")";
}

std::vector<Violation> check(const Rules& rules, const fs::path& src, std::set<Violation>* marked) {
  static const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"](.*)$)");
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const std::string ext = entry.path().extension().string();
    if (entry.is_regular_file() && (ext == ".h" || ext == ".cpp")) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  std::vector<Violation> out;
  for (const fs::path& file : files) {
    const std::string rel = fs::relative(file, src).generic_string();
    const std::string shown = "src/" + rel;
    const std::string dir = fs::path(rel).parent_path().generic_string();
    std::string folder;
    const std::vector<std::string>* allowed = ruleFor(rules, dir, folder);
    std::ifstream in(file);
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
      std::smatch m;
      if (!std::regex_match(text, m, include)) continue;
      if (marked && m[3].str().find("// forbidden") != std::string::npos)
        marked->insert({shown, line, {}});
      std::string why = allowed ? verdict(rules, folder, *allowed, m[1] == "\"", m[2])
                                : "no rule for folder " + dir + ": add one to the rules file";
      if (!why.empty()) out.push_back({shown, line, why});
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const bool selfTest = !args.empty() && args.front() == "--self-test";
  if (selfTest) args.erase(args.begin());
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: include_check [--self-test] RULES SRC\n");
    return 2;
  }
  Rules rules;
  if (!readRules(args[0], rules)) return 2;
  if (!fs::is_directory(args[1])) return fail("no folder " + args[1]), 2;

  std::set<Violation> marked;
  const std::vector<Violation> found = check(rules, args[1], selfTest ? &marked : nullptr);
  for (const Violation& v : found)
    std::printf("%s:%d: %s\n", v.file.c_str(), v.line, v.message.c_str());
  if (!selfTest) {
    if (found.empty())
      std::printf("include_check: every include of %s is allowed\n", args[1].c_str());
    return found.empty() ? 0 : 1;
  }

  // The self-test: the check must report the marked lines and nothing else.
  std::set<Violation> reported(found.begin(), found.end());
  bool ok = !marked.empty();
  for (const Violation& v : marked)
    if (!reported.count(v)) {
      std::printf("self-test: %s:%d is marked forbidden but was not reported\n", v.file.c_str(),
                  v.line);
      ok = false;
    }
  for (const Violation& v : reported)
    if (!marked.count(v)) {
      std::printf("self-test: %s:%d was reported but is not marked forbidden\n", v.file.c_str(),
                  v.line);
      ok = false;
    }
  std::printf("self-test: %zu forbidden includes marked, %zu reported: %s\n", marked.size(),
              reported.size(), ok ? "as expected" : "MISMATCH");
  return ok ? 0 : 1;
}
