/*
 * Parses JSON and passes it to a caller's function through checked views, turning the first
 * problem into one line of text with its origin and key path. readJsonFile loads the text for
 * readJsonText, which builds the document with DocumentBuilder and then runs the function on its
 * root; readJsonValue starts from a document already built. The views report a bad value by
 * throwing Refusal, which read catches, so they are meant to be used inside that function:
 * elsewhere the exception would escape.
 */
#include "platform/json_reader.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>

#include "platform/asset_file.h"
#include "platform/log_text.h"

namespace eng {
namespace {

using json = nlohmann::json;

// Thrown by a read, caught by readJson*: the reader's way out of any depth of nesting.
struct Refusal {
  std::string path, problem;
};

constexpr std::size_t kMaxMessageBytes = 1000;

bool plainKey(std::string_view key) {
  const auto letter = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  };
  return !key.empty() && letter(key.front()) && std::all_of(key.begin(), key.end(), [&](char c) {
    return letter(c) || (c >= '0' && c <= '9');
  });
}

// Under "ui", the key "size" gives ui.size and "font size" gives ui["font size"]. The quotes keep
// a dot inside a key from looking like another level.
std::string keyPath(const std::string& path, std::string_view key) {
  if (!plainKey(key)) return path + "[\"" + std::string(key) + "\"]";
  return path.empty() ? std::string(key) : path + "." + std::string(key);
}

std::string indexPath(const std::string& path, std::size_t index) {
  return path + "[" + std::to_string(index) + "]";
}

// Empty parts leave no stray colon: "a.json", "x[1]" and "is required" give "a.json: x[1]: is
// required", and without an origin the line starts at the path.
std::string message(std::string_view origin, const std::string& path, const std::string& problem) {
  std::string line(origin);
  for (const std::string* part : {&path, &problem})
    if (!part->empty()) line += (line.empty() ? "" : ": ") + *part;
  return clipText(line, kMaxMessageBytes);
}

std::string shown(double v) {
  // A stream prints 0.5 where std::to_string would print 0.500000.
  std::ostringstream s;
  s << v;
  return s.str();
}

// For 0 to 1 this gives "from 0 to 1", or "above 0 up to 1" when the minimum itself is excluded.
std::string describe(const JsonRange& r) {
  // A range open upwards reads as its lower bound alone.
  if (r.max >= kFloatRange.max && r.min > kFloatRange.min)
    return (r.aboveMin ? "above " : "") + shown(r.min) + (r.aboveMin ? "" : " or more");
  return (r.aboveMin ? "above " : "from ") + shown(r.min) + (r.aboveMin ? " up to " : " to ") +
         shown(r.max);
}

// Builds the document from nlohmann's SAX events, knowing at each event the key path it is at,
// so that a number beyond a double, a key given twice or a nesting too deep is refused there.
class DocumentBuilder {
 public:
  explicit DocumentBuilder(json& root) : root_(root) {}

  // An event that returns false stops the parser; parse then fetches the reason from refusal().
  bool null() { return add(nullptr); }
  bool boolean(bool v) { return add(v); }
  bool number_integer(json::number_integer_t v) { return add(v); }
  bool number_unsigned(json::number_unsigned_t v) { return add(v); }
  bool number_float(json::number_float_t v, const json::string_t&) { return add(v); }
  bool string(json::string_t& v) { return add(std::move(v)); }
  bool binary(json::binary_t& v) { return add(json::binary(std::move(v))); }
  bool start_object(std::size_t) { return open(json::object()); }
  bool start_array(std::size_t) { return open(json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(json::string_t& k) {
    Level& top = levels_.back();
    // The library's own parser would silently keep the last of two equal keys. place stores each
    // member before the next key arrives, so contains sees the earlier ones.
    if (top.node->contains(k)) return fail(keyPath(containerPath(), k), "given twice; keep one");
    top.key = std::move(k);
    return true;
  }

  bool parse_error(std::size_t, const std::string& token, const nlohmann::detail::exception& e) {
    // A number such as 1e999 is valid JSON but infinite as a double, so the library reports it
    // here and not through number_float. It has not been placed yet, hence nextPath.
    if (e.id == 406) return fail(nextPath(), token + " is beyond the range of a number (a double)");
    // Keep where and why, without the library's "[json.exception.parse_error.101] " tag.
    std::string_view what = e.what();
    if (auto tag = what.find("] "); tag != std::string_view::npos) what.remove_prefix(tag + 2);
    return fail("", "not JSON (" + std::string(what) + ")");
  }

  const Refusal& refusal() const { return refusal_; }

 private:
  struct Level {
    // Points into the document. It stays valid because a container gets no new child while an
    // earlier child is open; adding one to an array could move its elements.
    json* node;
    std::string key;  // objects: the key of the member being read
  };

  bool fail(std::string path, std::string problem) {
    refusal_ = {std::move(path), std::move(problem)};
    return false;
  }

  // The open container's path: each outer level leads to its open child, the last added.
  std::string containerPath() const {
    // While the third item of the root's member "a" is open, the root adds "a" and the array,
    // which already holds that item, adds "[2]". The innermost level adds nothing, since its name
    // comes from its parent.
    std::string path;
    for (std::size_t i = 0; i + 1 < levels_.size(); ++i)
      path = levels_[i].node->is_array() ? indexPath(path, levels_[i].node->size() - 1)
                                         : keyPath(path, levels_[i].key);
    return path;
  }

  // The path of the value the parser reads next.
  std::string nextPath() const {
    if (levels_.empty()) return "";
    const Level& top = levels_.back();
    // The value is not in the array yet, so the size is its index, without the minus one of
    // containerPath.
    return top.node->is_array() ? indexPath(containerPath(), top.node->size())
                                : keyPath(containerPath(), top.key);
  }

  json* place(json&& v) {
    if (levels_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    Level& top = levels_.back();
    if (top.node->is_array()) {
      top.node->push_back(std::move(v));
      return &top.node->back();
    }
    // Creates the member as null first; key() has already refused a repeated name, so nothing is
    // overwritten.
    json& slot = (*top.node)[top.key];
    slot = std::move(v);
    return &slot;
  }

  bool add(json&& v) {
    place(std::move(v));
    return true;
  }

  bool open(json&& container) {
    // Checked before the container is placed. The root container counts as the first level.
    if (levels_.size() >= static_cast<std::size_t>(kMaxJsonDepth))
      return fail(nextPath(), "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    levels_.push_back({place(std::move(container)), {}});
    return true;
  }

  bool close() {
    levels_.pop_back();
    return true;
  }

  json& root_;
  std::vector<Level> levels_;
  Refusal refusal_;
};

// out is filled while the events arrive, so after a false it may hold part of a document and must
// not be read.
bool parse(std::string_view text, json& out, Refusal& refusal) {
  DocumentBuilder builder(out);
  try {
    if (json::sax_parse(text, &builder)) return true;
    refusal = builder.refusal();
  } catch (const json::exception& e) {
    refusal = {"", std::string("not JSON (") + e.what() + ")"};
  }
  return false;
}

// Only a Refusal is turned into a result; other exceptions thrown by fn go on to the caller.
// Whatever fn wrote before a refusal stays written, so callers that need all or nothing should
// fill a temporary.
bool read(const json& document, const JsonRead& fn, Refusal& refusal) {
  try {
    fn(JsonValue(document, ""));
    return true;
  } catch (Refusal& r) {
    refusal = std::move(r);
    return false;
  }
}

}  // namespace

// Does not return, which is why the methods below can use the value right after their check.
void JsonValue::refuse(std::string_view problem) const {
  throw Refusal{path_, std::string(problem)};
}

double JsonValue::number(JsonRange range) const {
  if (!value_.is_number()) refuse("expected a number");
  const double d = value_.get<double>();
  // Text cannot produce NaN or infinity, but a document built in code and given to readJsonValue
  // can hold them.
  if (!std::isfinite(d) || d < range.min || d > range.max || (range.aboveMin && d == range.min))
    refuse(value_.dump() + " is out of range (" + describe(range) + ")");
  return d;
}

float JsonValue::decimal(JsonRange range) const {
  // Narrowed before the cast, because converting a double beyond the range of float is undefined.
  range.min = std::max(range.min, kFloatRange.min);
  range.max = std::min(range.max, kFloatRange.max);
  return static_cast<float>(number(range));
}

long long JsonValue::whole(long long min, long long max) const {
  // 3.0 is refused too: the parser keeps a number written with a point as a floating one.
  if (!value_.is_number_integer()) refuse("expected a whole number");
  // A large unsigned value would turn negative as a long long: 18446744073709551615 reads as -1
  // and could pass a range that includes -1. It is therefore compared as unsigned first, and max
  // only stands in until the refusal.
  const bool tooLarge = value_.is_number_unsigned() &&
                        value_.get<unsigned long long>() > static_cast<unsigned long long>(max);
  const long long n = tooLarge ? max : value_.get<long long>();
  if (tooLarge || n < min || n > max)
    refuse(value_.dump() + " is out of range (from " + std::to_string(min) + " to " +
           std::to_string(max) + ")");
  return n;
}

bool JsonValue::flag() const {
  if (!value_.is_boolean()) refuse("expected true or false");
  return value_.get<bool>();
}

std::string JsonValue::text() const {
  if (!value_.is_string()) refuse("expected a text");
  return value_.get<std::string>();
}

// Returns the position in names, so the order of that list is part of the caller's contract. A
// value that is not a text gets the same message as an unknown name.
std::size_t JsonValue::oneOf(std::initializer_list<std::string_view> names) const {
  if (value_.is_string()) {
    const std::string& given = value_.get_ref<const std::string&>();
    for (std::size_t i = 0; i < names.size(); ++i)
      if (given == names.begin()[i]) return i;
  }
  // Three names read: one of "a", "b" or "c"; two read: "a" or "b".
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i)
    list += std::string(i == 0                  ? ""
                        : i + 1 == names.size() ? " or "
                                                : ", ") +
            "\"" + std::string(names.begin()[i]) + "\"";
  refuse("expected " + std::string(names.size() > 2 ? "one of " : "") + list);
}

// The length and types are checked before anything is written, but a number out of range at index
// 2 leaves the first two already in out.
void JsonValue::decimals(float* out, std::size_t count, JsonRange range) const {
  if (!value_.is_array() || value_.size() != count ||
      !std::all_of(value_.begin(), value_.end(), [](const json& v) { return v.is_number(); }))
    refuse("expected an array of " + std::to_string(count) + " numbers");
  for (std::size_t i = 0; i < count; ++i)
    out[i] = JsonValue(value_[i], indexPath(path_, i)).decimal(range);
}

std::vector<JsonValue> JsonValue::items(std::size_t minItems, std::size_t maxItems) const {
  if (!value_.is_array()) refuse("expected an array");
  if (value_.size() < minItems || value_.size() > maxItems) {
    // The count reads "3" for equal bounds, "at least 1" without an upper one, and otherwise "1 to
    // 4".
    const std::string count = minItems == maxItems ? std::to_string(minItems)
                              : maxItems == std::numeric_limits<std::size_t>::max()
                                  ? "at least " + std::to_string(minItems)
                                  : std::to_string(minItems) + " to " + std::to_string(maxItems);
    refuse("expected an array of " + count + " items, got " + std::to_string(value_.size()));
  }
  std::vector<JsonValue> out;
  out.reserve(value_.size());
  for (std::size_t i = 0; i < value_.size(); ++i) out.emplace_back(value_[i], indexPath(path_, i));
  return out;
}

// Any key that read did not ask for is refused afterwards. A key that matters only in some cases
// must therefore be asked for in all cases where it may appear, even if its value is then ignored.
void JsonValue::object(const std::function<void(JsonObject&)>& read) const {
  if (!value_.is_object()) refuse("expected an object");
  JsonObject object(*this);
  read(object);
  for (const auto& [key, value] : value_.items()) {
    const auto& claimed = object.claimed_;
    if (std::find(claimed.begin(), claimed.end(), key) != claimed.end()) continue;
    std::string known;
    for (const std::string& k : claimed) known += (known.empty() ? "" : ", ") + k;
    throw Refusal{keyPath(path_, key), claimed.empty() || claimed.size() > 12
                                           ? "unknown key"
                                           : "unknown key; the keys here are " + known};
  }
}

// For objects whose keys are data: no key counts as unknown here. They come sorted by name, as
// nlohmann::json keeps them, not in the order of the file.
std::vector<std::pair<std::string, JsonValue>> JsonValue::members() const {
  if (!value_.is_object()) refuse("expected an object");
  std::vector<std::pair<std::string, JsonValue>> out;
  out.reserve(value_.size());
  for (const auto& [key, value] : value_.items())
    out.emplace_back(key, JsonValue(value, keyPath(path_, key)));
  return out;
}

std::optional<JsonValue> JsonObject::optional(std::string_view key) {
  // Claimed even when absent, so that the unknown-key message can list it beside a misspelling.
  claimed_.emplace_back(key);
  const auto it = value_.raw().find(key);
  if (it == value_.raw().end()) return std::nullopt;
  // A member that is null counts as present, so it is handed on and left to the type checks.
  return JsonValue(*it, keyPath(value_.path(), key));
}

JsonValue JsonObject::required(std::string_view key) {
  if (std::optional<JsonValue> v = optional(key)) return *v;
  throw Refusal{keyPath(value_.path(), key), "is required"};
}

bool readJsonText(std::string_view text, std::string_view origin, const JsonRead& fn,
                  std::string& error) {
  json document;
  Refusal refusal;
  // The order matters: fn runs only on a completely parsed document, and refusal holds the reason
  // of whichever step failed.
  if (parse(text, document, refusal) && read(document, fn, refusal)) return true;
  error = message(origin, refusal.path, refusal.problem);
  return false;
}

bool readJsonFile(const std::filesystem::path& file, const JsonRead& fn, std::string& error) {
  std::optional<std::string> text = readAssetText(file, error);
  if (!text) return error = clipText(error, kMaxMessageBytes), false;
  return readJsonText(*text, file.string(), fn, error);
}

// The checks for repeated keys and depth belong to DocumentBuilder, so they are not made for a
// value passed in here.
bool readJsonValue(const nlohmann::json& value, const JsonRead& fn, std::string& error) {
  Refusal refusal;
  if (read(value, fn, refusal)) return true;
  error = message("", refusal.path, refusal.problem);
  return false;
}

}  // namespace eng
