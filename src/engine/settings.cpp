#include "platform/settings.h"

#include <nlohmann/json.hpp>

#include "platform/asset_file.h"
#include "platform/json_format.h"
#include "platform/log.h"
#include "platform/web_address.h"

namespace eng {
namespace {

using json = nlohmann::json;

constexpr int kMaxDepth = 16;
constexpr std::size_t kMaxProgramLength = 4096;

struct FieldError {
  std::string field, problem;
};

std::string webAddress(const std::string& v) {
  return isWebAddress(v) ? std::string()
                         : "expects an http or https address of printable characters without "
                           "spaces";
}

// No shell ever reads it, but a control character or a leading "-" is never a program's name.
std::string program(const std::string& v) {
  if (v.size() > kMaxProgramLength) return "expects at most 4096 characters";
  if (!v.empty() && v.front() == '-') return "expects a program name or path, not an option";
  for (char c : v)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return "expects printable characters";
  return {};
}

void readText(const json& object, const char* key, const std::string& path, std::string& out,
              std::string (*check)(const std::string&)) {
  auto it = object.find(key);
  if (it == object.end()) return;
  if (!it->is_string()) throw FieldError{path + key, "expects a text"};
  std::string value = it->get<std::string>();
  if (std::string problem = check(value); !problem.empty()) throw FieldError{path + key, problem};
  out = std::move(value);
}

void refuseUnknown(const json& object, std::initializer_list<const char*> known,
                   const std::string& path) {
  for (auto it = object.begin(); it != object.end(); ++it) {
    bool ok = false;
    for (const char* k : known) ok = ok || it.key() == k;
    if (!ok) throw FieldError{path + it.key(), "is not a setting"};
  }
}

}  // namespace

SettingsResult parseSettings(std::string_view text, const Settings& base, std::string_view origin) {
  auto fail = [&](const std::string& what) {
    return SettingsResult{std::nullopt, "SETTINGS: " + std::string(origin) + ": " + what};
  };
  if (!jsonNestingWithin(text, kMaxDepth)) return fail("nested deeper than 16 levels");
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) return fail("malformed JSON");
  if (!doc.is_object()) return fail("expects an object");
  Settings s = base;
  try {
    refuseUnknown(doc, {"links", "urlOpener"}, "");
    if (auto links = doc.find("links"); links != doc.end()) {
      if (!links->is_object()) throw FieldError{"links", "expects an object"};
      refuseUnknown(*links, {"developerPage", "storePage", "privacyPolicy"}, "links.");
      readText(*links, "developerPage", "links.", s.links.developerPage, webAddress);
      readText(*links, "storePage", "links.", s.links.storePage, webAddress);
      readText(*links, "privacyPolicy", "links.", s.links.privacyPolicy, webAddress);
    }
    readText(doc, "urlOpener", "", s.urlOpener, program);
  } catch (const FieldError& e) {
    return fail(e.field + ": " + e.problem);
  }
  return {std::move(s), {}};
}

SettingsResult loadSettings(const std::filesystem::path& assetsDir,
                            const std::filesystem::path& dataDir) {
  const auto shipped = assetsDir / "settings.json";
  std::string error;
  std::optional<std::string> text = readAssetText(shipped, error);
  if (!text) return {std::nullopt, "SETTINGS: " + error};
  SettingsResult result = parseSettings(*text, Settings{}, shipped.string());
  if (!result.settings || dataDir.empty()) return result;

  const auto user = dataDir / "settings.json";
  std::error_code ec;
  if (!std::filesystem::exists(user, ec)) return result;
  std::optional<std::string> userText = readAssetText(user, error);
  SettingsResult overlaid = userText ? parseSettings(*userText, *result.settings, user.string())
                                     : SettingsResult{std::nullopt, "SETTINGS: " + error};
  if (overlaid.settings) return overlaid;
  Log::error(overlaid.error + "; the user's settings file is ignored");
  return result;
}

}  // namespace eng
