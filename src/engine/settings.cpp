/*
 * Loads the settings from JSON and reports the first problem as one line naming the file and the
 * field. loadSettings reads the shipped settings.json, then lays an optional user file over it;
 * both go through readFile and parseSettings. parseSettings copies the base settings and lets
 * readDocument walk the JSON with nested ObjectReaders, which overwrite just the fields whose keys
 * are present. A bad value or an unclaimed key throws FieldError, which parseSettings catches,
 * dropping the half-filled copy. The shipped file has to load, while a bad user file is logged and
 * ignored.
 */
#include "platform/settings.h"

#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/scene_loader.h"
#include "platform/ad_networks.h"
#include "platform/app_services.h"
#include "platform/log.h"
#include "platform/log_text.h"
#include "platform/web_address.h"

namespace eng {
namespace {

using json = nlohmann::json;

// Compared with the size on disk before the file is opened, so an oversized file is refused
// without being read into memory.
constexpr std::uintmax_t kMaxFileBytes = 256 * 1024;
constexpr std::size_t kMaxListEntries = 256;
constexpr std::size_t kMaxTextBytes = 2048;

// A problem with one field; thrown inside the reader and turned into the one error line.
struct FieldError {
  // `path` is the dotted route to the field, such as "ads.mediation.testDeviceIds[2]". `problem`
  // starts with a verb, so that "path: problem" reads as one message.
  std::string path, problem;
};

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isAlnum(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool all(std::string_view s, bool (*pred)(char)) {
  for (char c : s)
    if (!pred(c)) return false;
  return true;
}

// The other texts have checks of the same shape; a refused one is quoted in the error.
using Check = IdCheck;

// Returns an empty string when `v` is acceptable and the complaint otherwise, as every Check here
// does. It needs at least two segments parted by dots, each non-empty, not starting with a digit
// and made of letters, digits or '_'. "org.example" passes; "org", "org..game" and "org.2d" do
// not.
std::string packageId(const std::string& v) {
  std::size_t segments = 0;
  std::size_t start = 0;
  bool ok = !v.empty() && v.size() <= 255;
  while (ok) {
    std::size_t dot = v.find('.', start);
    // At the last segment `dot` is npos, so the count is huge and substr simply takes the rest.
    // After a trailing dot `start` equals the size, which substr allows; the segment is then empty
    // and refused.
    std::string_view seg = std::string_view(v).substr(start, dot - start);
    ok =
        !seg.empty() && !isDigit(seg[0]) && all(seg, [](char c) { return isAlnum(c) || c == '_'; });
    ++segments;
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return ok && segments >= 2 ? std::string()
                             : "expects a package identifier such as \"org.example.game\"";
}

// The same test Engine::openUrl makes, so that a link the file accepts is one the menu opens.
std::string webAddress(const std::string& v) {
  return isWebAddress(v) ? std::string() : "expects an http:// or https:// address without spaces";
}

// No shell ever reads it, but a control character or a leading '-' is never a program's name.
std::string program(const std::string& v) {
  if (v.size() > kMaxTextBytes)
    return "expects at most " + std::to_string(kMaxTextBytes) + " characters";
  if (!v.empty() && v.front() == '-') return "expects a program name or path, not an option";
  // The cast makes bytes from 0x80 up count as large values even where char is signed, so a path
  // with UTF-8 letters passes. An empty text passes all the checks here.
  if (!all(v, [](char c) { return static_cast<unsigned char>(c) >= 0x20 && c != 0x7f; }))
    return "expects printable characters";
  return {};
}

// Plain ASCII only, unlike program(): a byte from 0x80 up fails one of the two comparisons whether
// char is signed or not.
std::string printableText(const std::string& v) {
  if (v.empty() || v.size() > 64 || !all(v, [](char c) { return c >= 0x20 && c < 0x7f; }))
    return "expects 1 to 64 printable characters";
  return {};
}

// Walks one JSON object, refusing keys that no reader claimed once the object is done.
class ObjectReader {
 public:
  // The empty path stands for the document itself, which is why the error needs a name of its own
  // there. The check comes first because take() and the destructor both treat the value as an
  // object.
  ObjectReader(const json& object, std::string path) : object_(object), path_(std::move(path)) {
    if (!object_.is_object())
      throw FieldError{path_.empty() ? "(document)" : path_, "expects an object"};
  }
  // The check for unknown keys runs when the reader goes out of scope, so a reader must have asked
  // for each key it knows by then. noexcept(false) is needed because destructors are noexcept by
  // default, and a throw would end the program.
  ~ObjectReader() noexcept(false) {
    // When a field has already thrown, this runs during unwinding, where a second exception would
    // terminate. The first error is the one reported.
    if (std::uncaught_exceptions()) return;
    for (auto& [key, value] : object_.items())
      if (!claimed_.count(key))
        throw FieldError{child(key), "is not a setting (check the spelling)"};
  }

  // Claims the key even when it is absent and returns null then, which the callers take as "keep
  // the value that is already there". Reading object_ without going through here would make the
  // destructor refuse the key.
  const json* take(const std::string& key) {
    claimed_[key] = true;
    auto it = object_.find(key);
    return it == object_.end() ? nullptr : &*it;
  }

  /// A text the check accepts; a refused one is quoted in the error.
  void text(const std::string& key, std::string& out, const Check& check) {
    if (const json* v = take(key)) out = checkedText(*v, child(key), check, true);
  }
  /// A key or id; a refused one is described, never quoted.
  void id(const std::string& key, std::string& out, const IdCheck& check) {
    if (const json* v = take(key)) out = checkedText(*v, child(key), check, false);
  }
  void texts(const std::string& key, std::vector<std::string>& out, const Check& check,
             std::size_t minCount = 0) {
    list(key, out, check, true, minCount);
  }
  void ids(const std::string& key, std::vector<std::string>& out, const IdCheck& check) {
    list(key, out, check, false, 0);
  }

  // Both bounds are included, and a JSON integer is accepted too, so 1 is as good as 1.0. `out`
  // keeps its old value when the check fails.
  void number(const std::string& key, double& out, double min, double max) {
    const json* v = take(key);
    if (!v) return;
    const bool ok = v->is_number() && std::isfinite(v->get<double>()) && v->get<double>() >= min &&
                    v->get<double>() <= max;
    if (!ok) throw FieldError{child(key), range("a number", min, max, *v)};
    out = v->get<double>();
  }

  // Takes JSON integers only: 3 passes and 3.0 is refused, since the parser stores it as floating
  // point. The value is compared as a 64-bit integer before the cast to Int, so 4294967296 is
  // refused for a 32-bit field instead of wrapping to 0.
  template <class Int>
  void integer(const std::string& key, Int& out, Int min, Int max) {
    const json* v = take(key);
    if (!v) return;
    std::int64_t n = 0;
    bool ok = false;
    if (v->is_number_unsigned()) {
      const std::uint64_t u = v->get<std::uint64_t>();
      // An unsigned value above the signed 64-bit maximum would turn negative in the cast, so it
      // is refused before it gets there.
      ok = u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
      n = ok ? static_cast<std::int64_t>(u) : 0;
    } else if (v->is_number_integer()) {
      n = v->get<std::int64_t>();
      ok = true;
    }
    ok = ok && n >= static_cast<std::int64_t>(min) && n <= static_cast<std::int64_t>(max);
    if (!ok) throw FieldError{child(key), range("a whole number", double(min), double(max), *v)};
    out = static_cast<Int>(n);
  }

  void boolean(const std::string& key, bool& out) {
    const json* v = take(key);
    if (!v) return;
    if (!v->is_boolean()) throw FieldError{child(key), "expects true or false"};
    out = v->get<bool>();
  }

  // The match is exact, case included. is_string() has to come before get<std::string>(), which
  // would throw the JSON library's own exception for another type, and parseSettings catches only
  // FieldError.
  template <std::size_t N>
  void choice(const std::string& key, std::string& out,
              const std::array<std::string_view, N>& allowed) {
    const json* v = take(key);
    if (!v) return;
    for (std::string_view a : allowed)
      if (v->is_string() && v->get<std::string>() == a) return void(out = a);
    std::string list;
    for (std::string_view a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
    throw FieldError{child(key), "expects one of " + list};
  }

  /// Reads a nested object with `read` when the key is present.
  void object(const std::string& key, const std::function<void(ObjectReader&)>& read) {
    const json* v = take(key);
    if (!v) return;
    // `inner` is destroyed when this method returns, after `read` has claimed its keys, so unknown
    // keys of a nested object are reported before the outer object goes on.
    ObjectReader inner(*v, child(key));
    read(inner);
  }

  std::string child(const std::string& key) const {
    return path_.empty() ? key : path_ + "." + key;
  }

 private:
  // `quote` decides whether the refused text may appear in the error; keys and ids pass false, so
  // their message holds the path and the check's complaint alone.
  static std::string checkedText(const json& v, const std::string& at, const Check& check,
                                 bool quote) {
    if (!v.is_string()) throw FieldError{at, "expects a text"};
    std::string s = v.get<std::string>();
    if (std::string problem = check(s); !problem.empty())
      throw FieldError{at, quote ? problem + ", got \"" + clipText(s, 80) + "\"" : problem};
    return s;
  }

  // A present list replaces the earlier one as a whole; nothing is merged. With a shipped list of
  // three ids and a user list of one, the result has one, and an empty user list clears it when
  // minCount is 0.
  void list(const std::string& key, std::vector<std::string>& out, const Check& check, bool quote,
            std::size_t minCount) {
    const json* v = take(key);
    if (!v) return;
    if (!v->is_array() || v->size() > kMaxListEntries || v->size() < minCount)
      throw FieldError{child(key), "expects a list of " + std::to_string(minCount) + " to " +
                                       std::to_string(kMaxListEntries) + " texts"};
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < v->size(); ++i)
      texts.push_back(
          checkedText((*v)[i], child(key) + "[" + std::to_string(i) + "]", check, quote));
    // Assigned only after each entry has passed, so a bad entry leaves `out` as it was.
    out = std::move(texts);
  }

  static std::string range(const char* what, double min, double max, const json& got) {
    return std::string("expects ") + what + " from " + shown(min) + " to " + shown(max) + ", got " +
           clipText(got.dump(), 40);
  }
  // Whole bounds in full ("4294967295"), others as written ("0.05").
  static std::string shown(double v) {
    // Default stream output keeps six digits and would show 4294967295 as 4.29497e+09. Below 1e15
    // the value fits the 64-bit integer and is exact.
    if (v == std::floor(v) && std::abs(v) < 1e15) return std::to_string(std::int64_t(v));
    std::ostringstream s;
    s << v;
    return s.str();
  }

  // A reference, not a copy: the JSON document must outlive the reader.
  const json& object_;
  std::string path_;
  std::map<std::string, bool> claimed_;
};

// Knowing the name is not enough: the error must also be marked as a load failure in its table.
// The list in the message is built from the same mark, so it names what is accepted.
std::string loadFailureCode(const std::string& v) {
  std::optional<AdError> error = adErrorFromName(v);
  if (error && adErrorInfo(*error).loadFailure) return {};
  std::string list;
  for (const AdErrorInfo& info : kAdErrors)
    if (info.loadFailure) list += (list.empty() ? "" : ", ") + std::string(info.name);
  return "expects one of " + list;
}

constexpr std::array<std::string_view, 3> kOutcomes{"completed", "canceled", "faulted"};

// Shared by the three sandbox ad sections. With `rewards` false the two reward keys are not
// claimed, so writing them in such a section is an error, not a silent no-op.
void readBehaviour(ObjectReader& r, SandboxAdBehaviour& b, bool rewards, const IdCheck& adUnit) {
  r.number("fillRate", b.fillRate, 0.0, 1.0);
  r.number("loadLatencySeconds", b.loadLatencySeconds, 0.0, 600.0);
  r.texts("loadFailureCodes", b.loadFailureCodes, loadFailureCode, 1);
  r.number("showSeconds", b.showSeconds, 0.5, 600.0);
  r.boolean("skippable", b.skippable);
  r.integer<std::uint32_t>("seed", b.seed, 0, std::numeric_limits<std::uint32_t>::max());
  r.ids("adUnits", b.adUnits, adUnit);
  if (rewards) {
    r.integer<int>("rewardAmount", b.rewardAmount, 0, 1'000'000);
    r.text("rewardLabel", b.rewardLabel, printableText);
  }
}

// This is the whole list of accepted keys: one that is not read here is refused as a misspelling.
// `s` is changed field by field, so after a throw it holds a mix of old and new values and must be
// discarded.
void readDocument(const json& doc, Settings& s, const SettingsIdForms& ids) {
  ObjectReader root(doc, "");
  root.object("ads", [&](ObjectReader& ads) {
    ads.object("mediation", [&](ObjectReader& m) {
      m.id("sdkKey", s.mediation.sdkKey, ids.sdkKey);
      m.ids("testDeviceIds", s.mediation.testDeviceIds, ids.testDeviceId);
      m.id("userId", s.mediation.userId, ids.userId);
      m.id("bannerId", s.mediation.bannerId, ids.mediationUnitId);
      m.id("interstitialId", s.mediation.interstitialId, ids.mediationUnitId);
      m.id("mediumRectangleId", s.mediation.mediumRectangleId, ids.mediationUnitId);
    });
    ads.object("display", [&](ObjectReader& d) {
      d.id("testInterstitialId", s.display.testInterstitialId, ids.displayUnitId);
      d.id("testBannerId", s.display.testBannerId, ids.displayUnitId);
    });
    ads.object("video", [&](ObjectReader& v) { v.id("gameId", s.video.gameId, ids.videoGameId); });
  });
  root.text("pushTopic", s.pushTopic, packageId);
  root.object("links", [&](ObjectReader& l) {
    l.text("developerPage", s.links.developerPage, webAddress);
    l.text("storePage", s.links.storePage, webAddress);
    l.text("privacyPolicy", s.links.privacyPolicy, webAddress);
  });
  root.text("urlOpener", s.urlOpener, program);
  root.boolean("debugConsole", s.debugConsole);
  root.object("sandbox", [&](ObjectReader& sb) {
    const IdCheck& unit = ids.sandboxAdUnit;
    sb.object("mediation",
              [&](ObjectReader& r) { readBehaviour(r, s.sandbox.mediation, true, unit); });
    sb.object("display",
              [&](ObjectReader& r) { readBehaviour(r, s.sandbox.display, false, unit); });
    sb.object("video", [&](ObjectReader& r) { readBehaviour(r, s.sandbox.video, false, unit); });
    sb.object("services", [&](ObjectReader& r) {
      SandboxServicesBehaviour& b = s.sandbox.services;
      r.choice("dependencyStatus", b.dependencyStatus, kDependencyStatusNames);
      r.choice("subscribeOutcome", b.subscribeOutcome, kOutcomes);
      r.choice("permissionOutcome", b.permissionOutcome, kOutcomes);
      r.choice("faultError", b.faultError, kMessagingErrorNames);
      r.number("inboxPollSeconds", b.inboxPollSeconds, 0.05, 3600.0);
    });
  });
}

std::string failure(std::string_view origin, const std::string& detail) {
  return "SETTINGS: " + std::string(origin) + ": " + detail;
}

// Fills `out` on success and `error` on failure. The error leaves out the file name, which the
// callers add through failure().
bool readFile(const std::filesystem::path& file, std::string& out, std::string& error) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  // The comma operator sets `error` and then returns false in one statement.
  if (ec) return error = "cannot be read (" + ec.message() + ")", false;
  if (size > kMaxFileBytes)
    return error = "is larger than " + std::to_string(kMaxFileBytes / 1024) + " KiB", false;
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  if (!in && !in.eof()) return error = "cannot be read", false;
  out = s.str();
  return true;
}

}  // namespace

// `base` supplies each value the text does not mention. The result holds either settings and an
// empty error, or no settings and the error line.
SettingsResult parseSettings(std::string_view text, const Settings& base, std::string_view origin,
                             const SettingsIdForms& ids) {
  json doc;
  std::string error;
  // The final false keeps the parser from quoting the text it stopped at, since the file may hold
  // keys and ids.
  if (!SceneLoader::parseJson(std::string(text), std::string(origin), doc, error, false))
    return {std::nullopt, "SETTINGS: " + clipText(error, 300)};
  Settings s = base;
  try {
    readDocument(doc, s, ids);
  } catch (const FieldError& e) {
    return {std::nullopt, failure(origin, e.path + ": " + e.problem)};
  }
  return {std::move(s), {}};
}

// Fails only when the shipped file does. Because the shipped settings are the base for the user
// file, that file needs to list just what it changes.
SettingsResult loadSettings(const std::filesystem::path& assetsDir,
                            const std::filesystem::path& dataDir, const SettingsIdForms& ids) {
  const std::filesystem::path shipped = assetsDir / "settings.json";
  std::string text, error;
  if (!readFile(shipped, text, error)) return {std::nullopt, failure(shipped.string(), error)};
  SettingsResult result = parseSettings(text, Settings{}, shipped.string(), ids);
  if (!result.settings) return result;

  const std::filesystem::path user = dataDir / "settings.json";
  std::error_code ec;
  // An empty dataDir would make `user` a relative path in the working directory, so it is ruled
  // out first. With `ec`, exists() returns false instead of throwing when the path cannot be
  // examined.
  if (dataDir.empty() || !std::filesystem::exists(user, ec)) return result;
  SettingsResult overlaid;
  if (!readFile(user, text, error)) {
    overlaid.error = failure(user.string(), error);
  } else {
    overlaid = parseSettings(text, *result.settings, user.string(), ids);
  }
  // A user file is taken whole or not at all: one bad field drops its good ones too.
  if (!overlaid.settings) {
    Log::error(overlaid.error + "; the file is left as it is and the shipped settings are used");
    return result;
  }
  return overlaid;
}

}  // namespace eng
