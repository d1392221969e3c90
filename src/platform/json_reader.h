/// The one strict reader of the project's JSON data. Parsing refuses a number beyond a double
/// (1e309), a key given twice in one object and nesting deeper than kMaxJsonDepth, each at its key;
/// reading then claims every key asked for, checks its kind and range (numbers are always finite)
/// and refuses the keys nobody claimed. A refusal is one line, "<origin>: <key path>: <problem>",
/// with a key path such as pieces[4].kind; the log escapes its control characters.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eng {

inline constexpr int kMaxJsonDepth = 64;

/// The numbers a value accepts: [min, max], or (min, max] with aboveMin.
struct JsonRange {
  double min, max;
  bool aboveMin = false;
};

/// Every finite number a float holds.
inline constexpr JsonRange kFloatRange{-std::numeric_limits<float>::max(),
                                       std::numeric_limits<float>::max()};

class JsonObject;

/// One value of a document at its key path. Each read returns the value or refuses it; a refusal
/// leaves the read function at once, and readJson* report it. A JsonValue borrows its document:
/// use it only inside the function given to readJson*.
class JsonValue {
 public:
  JsonValue(const nlohmann::json& value, std::string path)
      : value_(value), path_(std::move(path)) {}

  const nlohmann::json& raw() const { return value_; }
  /// "" for the document itself.
  const std::string& path() const { return path_; }

  /// Refuses this value with `problem` ("goes backwards; list the keys in ascending time").
  [[noreturn]] void refuse(std::string_view problem) const;

  double number(JsonRange range) const;
  /// As number(), stored as a float (a range beyond a float's is cut to kFloatRange).
  float decimal(JsonRange range) const;
  long long whole(long long min, long long max) const;
  bool flag() const;
  std::string text() const;
  /// The position in `names` of this text; refused when it is none of them.
  std::size_t oneOf(std::initializer_list<std::string_view> names) const;
  /// An array of exactly `count` numbers, each in `range`, into out[0..count).
  void decimals(float* out, std::size_t count, JsonRange range) const;
  /// The items of an array of `minItems` to `maxItems` items, each at its own path.
  std::vector<JsonValue> items(
      std::size_t minItems = 0,
      std::size_t maxItems = std::numeric_limits<std::size_t>::max()) const;
  /// Reads an object with `read`, then refuses the first key that `read` did not claim.
  void object(const std::function<void(JsonObject&)>& read) const;
  /// An object whose keys are data (names, paths): each member, in the order of the keys.
  std::vector<std::pair<std::string, JsonValue>> members() const;

 private:
  const nlohmann::json& value_;
  std::string path_;
};

/// An object being read: each key a reader asks for is claimed, given or not.
class JsonObject {
 public:
  /// The value of `key`, or null when the object does not give it.
  std::optional<JsonValue> optional(std::string_view key);
  /// The value of `key`; refused as "<key>: is required" when the object does not give it.
  JsonValue required(std::string_view key);

 private:
  friend class JsonValue;
  explicit JsonObject(const JsonValue& value) : value_(value) {}
  const JsonValue& value_;
  std::vector<std::string> claimed_;
};

using JsonRead = std::function<void(const JsonValue& document)>;

/// Parses `text` strictly and reads it with `read`; false with `error` set to the refusal, as
/// "<origin>: <key path>: <problem>", escaped.
bool readJsonText(std::string_view text, std::string_view origin, const JsonRead& read,
                  std::string& error);
/// The same for a file of the assets folder, read as readAssetText does; the origin is its path.
bool readJsonFile(const std::filesystem::path& file, const JsonRead& read, std::string& error);
/// Reads a value already parsed by its owner (a scene file's field); `error` is
/// "<key path>: <problem>", the owner adds where the value stands.
bool readJsonValue(const nlohmann::json& value, const JsonRead& read, std::string& error);

}  // namespace eng
