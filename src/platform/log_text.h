/// Outside text (push messages, file contents, user settings) made safe for one log line: control
/// characters, line and paragraph separators, bidirectional overrides and bytes that are not UTF-8
/// are escaped, a backslash is doubled, and the result is cut to a length at a character boundary.
/// The log applies logText to every entry itself; callers that only want a short quote clip it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace eng {

/// At most `maxBytes` of escaped text, then "... (N more bytes)" when it was cut. Valid UTF-8
/// letters pass unchanged; "\n" becomes the two characters \n, other controls \xNN or \u{NNNN}.
std::string logText(std::string_view text, std::size_t maxBytes = 240);

/// At most `maxBytes` of `text` as it stands, cut the same way, for a quote inside a log line or
/// an error text that will be logged: escaping it here as well would double every backslash.
std::string clipText(std::string_view text, std::size_t maxBytes);

}  // namespace eng
