/// Parsing the text of a JSON file so that every failure is one error naming the file: too deep a
/// nesting is refused, and whatever the parser throws (bad syntax, a number beyond a double such
/// as 1e309, text that is not UTF-8) comes back with the last key it read.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace eng {

/// A parser's complaint without the library's "[json.exception.parse_error.101] " tag; without
/// the bytes it last read too ("; last read: '...'") unless `quoteInput`, for files whose values
/// may be keys or ids. Line, column and reason stay.
inline std::string jsonParseError(std::string_view what, bool quoteInput) {
  if (auto tag = what.find("] "); tag != std::string_view::npos) what.remove_prefix(tag + 2);
  if (!quoteInput)
    if (auto read = what.find("; last read: "); read != std::string_view::npos)
      what = what.substr(0, read);
  return std::string(what);
}

/// False, with `error` "<origin>: nested deeper than N levels" or "<origin>: not valid JSON: <why>
/// (after key "k")", when `text` is not one JSON document within `maxDepth`. The depth is checked
/// as the parser opens each array or object, so nothing deeper is ever built. `quoteInput` as for
/// jsonParseError.
inline bool parseJsonDocument(std::string_view text, const std::string& origin, int maxDepth,
                              nlohmann::json& out, std::string& error, bool quoteInput = true) {
  struct TooDeep {};
  std::string lastKey;
  auto watch = [&lastKey, maxDepth](int depth, nlohmann::json::parse_event_t event,
                                    nlohmann::json& parsed) {
    using Event = nlohmann::json::parse_event_t;
    if ((event == Event::object_start || event == Event::array_start) && depth >= maxDepth)
      throw TooDeep{};
    if (event == Event::key) lastKey = parsed.get<std::string>();
    return true;
  };
  try {
    out = nlohmann::json::parse(text, watch);
  } catch (const TooDeep&) {
    return error = origin + ": nested deeper than " + std::to_string(maxDepth) + " levels", false;
  } catch (const nlohmann::json::exception& e) {
    error = origin + ": not valid JSON: " + jsonParseError(e.what(), quoteInput);
    if (!lastKey.empty()) error += " (after key \"" + lastKey + "\")";
    return false;
  }
  return true;
}

}  // namespace eng
