/// A JSON parser's complaint as one log line. nlohmann's parse errors begin with a tag
/// ("[json.exception.parse_error.101] ") and may end with the bytes last read ("; last read:
/// '...'"), which in a settings file or a remote document can be a key or an id.
#pragma once

#include <string>
#include <string_view>

namespace eng {

/// `what` without the tag; without the bytes read too unless `quoteInput`. Line, column and
/// reason stay.
inline std::string jsonParseError(std::string_view what, bool quoteInput) {
  if (auto tag = what.find("] "); tag != std::string_view::npos) what.remove_prefix(tag + 2);
  if (!quoteInput)
    if (auto read = what.find("; last read: "); read != std::string_view::npos)
      what = what.substr(0, read);
  return std::string(what);
}

}  // namespace eng
